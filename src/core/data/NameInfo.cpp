/*
 * Keeps each participant's extras in tb_NameInfo, one row per NameID, always written whole with
 * insert or replace. A change to one field rewrites the row through a single insert-select that
 * takes the new value from the caller and the other two from the existing row, or their empty
 * values when there is none. NameInfoById treats a read error as nobody having any extras; the
 * other reads raise. InsertInfoOfLastName depends on running right after the participant's own
 * insert on the same connection.
 */
#include "core/data/NameInfo.h"

#include "core/common/Convert.h"
#include "core/data/SqliteHelper.h"

#include <QSet>

using S = QString;

namespace {

// One statement sets one of the three for the participants given and keeps the other two as they were; a
// participant without a row gets one. (The engine here knows no upsert.)
bool SetInfoField(const std::vector<qint64> &ids, const QString &field, const QString &value)
{
    // Nothing to do; this also keeps an empty "in ()" out of the statement.
    if (ids.empty())
        return true;
    // Each column with the value a participant gets when they have no row yet: the empty text for
    // the two texts, 0 for LeftOut.
    static const char *const Fields[][2] = {{"WorkID", "''"}, {"GroupName", "''"}, {"LeftOut", "0"}};
    QStringList columns{S("n.id")};
    // For field "GroupName" and value 'A', the columns are n.id, ifnull(i.WorkID, ''), 'A',
    // ifnull(i.LeftOut, 0).
    for (const auto &[name, empty] : Fields)
        columns << (field == QLatin1String(name)
                        ? value
                        : S("ifnull(i.%1, %2)").arg(QLatin1String(name), QLatin1String(empty)));
    // Selecting from tb_Name skips ids that are no participant; the left join gives nulls, and so
    // the empty values, to those without a row.
    return ExecuteSQL(
        SqlText({S(" insert or replace into tb_NameInfo(NameID, WorkID, GroupName, LeftOut) "),
                 S(" select ") + columns.join(S(", ")), S(" from tb_Name n "),
                 S(" left join tb_NameInfo i on i.NameID = n.id "), S(" where n.id in (") + IdList(ids) + S(") ")}));
}

} // namespace

QHash<qint64, TNameInfo> NameInfoById()
{
    QHash<qint64, TNameInfo> infos;
    std::unique_ptr<TSQLiteTable> table;
    try {
        table = QueryTable(S("select NameID, WorkID, GroupName, LeftOut from tb_NameInfo"));
    } catch (const ESQLiteException &) {
        return infos; // no such table: nobody has any
    }
    infos.reserve(table->RowCount());
    for (; !table->Eof(); table->Next()) {
        // Any nonzero LeftOut counts as left out.
        TNameInfo info{table->FieldAsString(1), table->FieldAsString(2), table->FieldAsInteger(3) != 0};
        // Rows that hold nothing are not kept, so the map holds only participants who carry
        // something.
        if (!info.IsEmpty())
            infos.insert(table->FieldAsInteger(0), std::move(info));
    }
    return infos;
}

bool InsertInfoOfLastName(const TNameInfo &info)
{
    // Nothing to store: true without a statement, so no empty row is made.
    if (info.IsEmpty())
        return true;
    // last_insert_rowid() must still be the participant's insert; any insert on the connection in
    // between gives the row another owner.
    return ExecuteSQL(SqlText({S(" insert or replace into tb_NameInfo(NameID, WorkID, GroupName, LeftOut) "),
                               S(" values(last_insert_rowid(), ") + QuotedStr(info.workId) + u',' +
                                   QuotedStr(info.group) + u',' + (info.leftOut ? u'1' : u'0') + u')'}));
}

bool InsertInfos(const std::vector<std::pair<qint64, TNameInfo>> &people)
{
    if (people.empty())
        return true;
    QStringList values;
    values.reserve(qsizetype(people.size()));
    // One parenthesised tuple per person, joined by commas into a single multi-row values list.
    for (const auto &[id, info] : people)
        values << u'(' + QString::number(id) + u',' + QuotedStr(info.workId) + u',' + QuotedStr(info.group) + u',' +
                      (info.leftOut ? u'1' : u'0') + u')';
    return ExecuteSQL(SqlText({S(" insert or replace into tb_NameInfo(NameID, WorkID, GroupName, LeftOut) "),
                               S(" values ") + values.join(u',')}));
}

bool SetWorkID(qint64 id, const QString &workId)
{
    // The value is quoted here because SetInfoField splices it unchanged; SetLeftOut passes bare 1
    // or 0.
    return SetInfoField({id}, S("WorkID"), QuotedStr(workId));
}

bool SetGroup(qint64 id, const QString &group)
{
    return SetInfoField({id}, S("GroupName"), QuotedStr(group));
}

bool SetLeftOut(const std::vector<qint64> &ids, bool leftOut)
{
    return SetInfoField(ids, S("LeftOut"), leftOut ? S("1") : S("0"));
}

bool WorkIDExists(const QString &workId, qint64 exceptId)
{
    // `exceptId` leaves out the participant being edited, so keeping their own number is no clash;
    // limit 1 because only whether a row exists matters.
    return QueryTable(SqlText({S(" select NameID from tb_NameInfo "), S(" where WorkID = ") + QuotedStr(workId) +
                                                                          S(" and NameID <> ") +
                                                                          QString::number(exceptId) + S(" limit 1 ")}))
               ->RowCount() != 0;
}

std::optional<QString> WorkIDOfName(const QString &title)
{
    // SQLite's Lower changes only ASCII letters, matching AsciiLower on the argument. ifnull gives
    // "" to a participant without a row, which keeps "has no number" apart from "no such name";
    // with several matches the first one is taken.
    const auto table = QueryTable(
        SqlText({S(" select ifnull(i.WorkID, '') from tb_Name n "), S(" left join tb_NameInfo i on i.NameID = n.id "),
                 S(" where Lower(n.Title) = ") + QuotedStr(AsciiLower(title)), S(" limit 1 ")}));
    if (table->Eof())
        return std::nullopt;
    return table->FieldAsString(0);
}

QSet<QString> StoredWorkIDs()
{
    QSet<QString> ids;
    // Empty work numbers are no work numbers and are skipped.
    for (auto table = QueryTable(S("select WorkID from tb_NameInfo where WorkID <> ''")); !table->Eof(); table->Next())
        ids.insert(table->FieldAsString(0));
    return ids;
}

std::vector<TGroupCount> GroupCounts()
{
    std::vector<TGroupCount> groups;
    const auto table = QueryTable(
        SqlText({S(" select i.GroupName, count(*) from tb_NameInfo i "), S(" join tb_Name n on n.id = i.NameID "),
                 S(" where i.GroupName <> '' "), S(" group by i.GroupName order by i.GroupName ")}));
    for (; !table->Eof(); table->Next())
        groups.push_back({table->FieldAsString(0), int(table->FieldAsInteger(1))});
    return groups;
}

int LeftOutCount()
{
    // count(*) always yields one row, so the first cell is read without an Eof check.
    return int(QueryTable(SqlText({S(" select count(*) from tb_NameInfo i "), S(" join tb_Name n on n.id = i.NameID "),
                                   S(" where i.LeftOut <> 0 ")}))
                   ->FieldAsInteger(0));
}
