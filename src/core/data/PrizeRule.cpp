/*
 * Stores and reads a prize's rule in two tables: one row with its mode, and one row for each
 * group. ReadPrizeRule falls back to everyone for a missing row, an unknown mode or unreadable
 * tables. SavePrizeRule replaces both parts in one batch. RuleCondition's clause reads the groups
 * from tb_PrizeRuleGroup when the pool's statement runs, so a rule counts in a draw only once it
 * has been saved. The text functions render the same rule for the draw screen and for the prize
 * list.
 */
#include "core/data/PrizeRule.h"

#include "core/data/SqliteHelper.h"

using S = QString;

namespace {

QString GroupList(const QStringList &groups)
{
    return groups.join(S("、"));
}

} // namespace

TPrizeRule ReadPrizeRule(qint64 prizeId)
{
    TPrizeRule rule;
    try {
        const QString id = QString::number(prizeId);
        // No row for the prize: it keeps the default, everyone.
        const auto mode = QueryTable(S("select Mode from tb_PrizeRule where PrizeID = ") + id);
        if (mode->Eof())
            return rule;
        const qint64 m = mode->FieldAsInteger(0);
        if (m != 1 && m != 2)
            return rule; // an unknown mode narrows nothing
        rule.mode = static_cast<TRuleMode>(m);
        // Ordered by name, so the list compares equal to a sorted rule built elsewhere.
        for (auto g = QueryTable(S("select GroupName from tb_PrizeRuleGroup where PrizeID = ") + id +
                                 S(" order by GroupName"));
             !g->Eof(); g->Next())
            rule.groups << g->FieldAsString(0);
    } catch (const ESQLiteException &) {
        return {}; // a file without the tables: no rule
    }
    return rule;
}

bool SavePrizeRule(qint64 prizeId, const TPrizeRule &rule)
{
    // A group IsStorableText rejects fails the whole save before the batch begins, so nothing is
    // written.
    for (const QString &g : rule.groups) {
        if (!IsStorableText(g))
            return false;
    }
    const QString id = QString::number(prizeId);
    TSQLiteBatch batch;
    // The old groups are deleted before the mode row is replaced, so none of them outlives the new
    // rule.
    bool ok = ExecuteSQL(S("delete from tb_PrizeRuleGroup where PrizeID = ") + id) &&
              ExecuteSQL(S("insert or replace into tb_PrizeRule(PrizeID, Mode) values (") + id + ',' +
                         QString::number(static_cast<int>(rule.mode)) + ')');
    for (const QString &g : rule.groups) {
        // The loop stops at the first failure; the rollback below undoes whatever the batch had
        // already run.
        if (!ok)
            break;
        ok = ExecuteSQL(S("insert or ignore into tb_PrizeRuleGroup(PrizeID, GroupName) values (") + id + ',' +
                        QuotedStr(g) + ')');
    }
    if (!ok) {
        batch.Rollback();
        return false;
    }
    return batch.Commit();
}

QStringList GroupsPresent()
{
    QStringList groups;
    for (auto g = QueryTable(S("select distinct GroupName from tb_NameInfo where GroupName <> '' order by GroupName"));
         !g->Eof(); g->Next())
        groups << g->FieldAsString(0);
    return groups;
}

QString RuleCondition(qint64 prizeId, const TPrizeRule &rule)
{
    // Everyone, or everyone-but with no groups, adds no clause. Only-groups with no groups still
    // narrows: the subquery is empty, so the clause matches nobody.
    if (!rule.Narrows())
        return QString();
    // The groups are read by the statement itself from the prize's rows.
    return S(rule.mode == TRuleMode::OnlyGroups ? " id in" : " id not in") +
           S(" (select NameID from tb_NameInfo where GroupName in "
             "(select GroupName from tb_PrizeRuleGroup where PrizeID = ") +
           QString::number(prizeId) + S(")) ");
}

bool AnyLeftOut()
{
    try {
        // exists(...) yields exactly one row holding 0 or 1.
        return QueryTable(S("select exists(select 1 from tb_NameInfo where LeftOut <> 0)"))->FieldAsInteger(0) != 0;
    } catch (const ESQLiteException &) {
        return false; // no such table: nobody is left out
    }
}

QString NotLeftOutCondition()
{
    return S(" id not in (select NameID from tb_NameInfo where LeftOut <> 0) ");
}

QString RuleScreenText(const TPrizeRule &rule)
{
    if (!rule.Narrows())
        return QString();
    if (rule.mode == TRuleMode::OnlyGroups)
        return rule.groups.isEmpty() ? S("抽取范围：未选分组") : S("抽取范围：") + GroupList(rule.groups);
    return S("抽取范围：除 ") + GroupList(rule.groups) + S(" 以外");
}

QString RuleColumnText(const TPrizeRule &rule)
{
    if (!rule.Narrows())
        return S("全部人员");
    if (rule.mode == TRuleMode::OnlyGroups)
        return S("仅 ") + GroupList(rule.groups);
    return S("除 ") + GroupList(rule.groups) + S(" 以外");
}
