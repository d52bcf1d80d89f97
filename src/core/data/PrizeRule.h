#pragma once
// Who may win a prize: everyone, only the groups chosen, or everyone but them. The rule is kept beside the
// prize (tb_PrizeRule, tb_PrizeRuleGroup) and reaches the pool's statement as rows, never as spliced text;
// a participant's group and the mark that leaves them out of every draw are in tb_NameInfo.

#include <QString>
#include <QStringList>

enum class TRuleMode { Everyone = 0, OnlyGroups = 1, ExceptGroups = 2 };

struct TPrizeRule {
    TRuleMode mode = TRuleMode::Everyone;
    QStringList groups; // sorted, without repeats
    // Whether the rule narrows the pool: everyone but no group is everyone.
    bool Narrows() const
    {
        return mode == TRuleMode::OnlyGroups || (mode == TRuleMode::ExceptGroups && !groups.isEmpty());
    }
    bool operator==(const TPrizeRule &) const = default;
};

// The rule of one prize (everyone when it has none, or when the tables cannot be read). Raises nothing.
TPrizeRule ReadPrizeRule(qint64 prizeId);
// Stores the rule of one prize in one batch, replacing the one it had; false when the database refused.
bool SavePrizeRule(qint64 prizeId, const TPrizeRule &rule);
// The groups the participants are in, sorted, without the empty one.
QStringList GroupsPresent();

// The pool's clause for the rule of a prize (without a leading "where"/"and"); empty for everyone.
QString RuleCondition(qint64 prizeId, const TPrizeRule &rule);
// Whether anybody is left out of every draw, and the clause that keeps them out.
bool AnyLeftOut();
QString NotLeftOutCondition();

// The rule under the titles of the draw screen: "抽取范围：研发部、市场部", "抽取范围：除 研发部、市场部 以外";
// empty for everyone.
QString RuleScreenText(const TPrizeRule &rule);
// The rule in a cell of the prize list: "全部人员", "仅 研发部、市场部", "除 研发部、市场部 以外".
QString RuleColumnText(const TPrizeRule &rule);
