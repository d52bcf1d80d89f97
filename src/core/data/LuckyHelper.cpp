/*
 * Builds each prize and participant statement by joining text pieces with SqlText, with texts
 * quoted by QuotedStr and numbers spliced through N. Writes go through ExecuteSQL and return its
 * result; reads go through QueryTable and copy the cells into plain row structs. The participant
 * lists share one select (participant left-joined to their prize) and one reader, used both for
 * the paged full list and for the winners list. WinnerCondition is the one place that says what
 * counts as having won, so the winners list and other statements agree on it.
 */
#include "core/data/LuckyHelper.h"

#include "core/data/SqliteHelper.h"

using S = QString;

namespace {

// Ids and counts are spliced as plain digits, unquoted, unlike the texts.
QString N(qint64 value)
{
    return QString::number(value);
}

} // namespace

bool InsertPrize(const QString &title, int allNum, int perNum, const QString &prizeTitle, const QString &picName,
                 int sort)
{
    // Sort is written only here; UpdatePrize leaves a prize's place in the list as it was.
    return ExecuteSQL(SqlText({S(" insert into tb_Prize(Title,AllNum,PerNum,PrizeTitle,PicName,Sort)"),
                               S("values(") + QuotedStr(title) + ',' + N(allNum) + ',' + N(perNum) + ',' +
                                   QuotedStr(prizeTitle) + ',' + QuotedStr(picName) + ',' + N(sort) + ')'}));
}

bool UpdatePrize(qint64 id, const QString &title, int allNum, int perNum, const QString &prizeTitle,
                 const QString &picName)
{
    return ExecuteSQL(SqlText(
        {S(" update tb_Prize set"), S(" Title = ") + QuotedStr(title) + S(",  AllNum =") + N(allNum) + ',',
         S(" PerNum = ") + N(perNum) + ',',
         S(" PrizeTitle=") + QuotedStr(prizeTitle) + S(", PicName= ") + QuotedStr(picName), S(" where id=") + N(id)}));
}

bool DeletePrize(qint64 id)
{
    return ExecuteSQL(SqlText({S(" delete from tb_Prize "), S(" where id =") + N(id)}));
}

// Takes the prize off every participant holding this id; the prize row itself stays.
bool ClearPrizeWinners(qint64 id)
{
    return ExecuteSQL(SqlText({S(" update tb_Name "), S(" set PrizeID = null "), S(" where PrizeID =") + N(id)}));
}

bool DeleteAllPrizes()
{
    return ExecuteSQL(SqlText({S(" delete from tb_Prize ")}));
}

bool NameExists(const QString &title)
{
    return RecordExists(S("tb_Name"), S("Title"), title, true);
}

bool InsertName(const QString &title)
{
    return ExecuteSQL(SqlText({S(" insert into tb_Name(Title) "), S(" values(") + QuotedStr(title) + ')'}));
}

bool UpdateName(qint64 id, const QString &title)
{
    return ExecuteSQL(SqlText({S(" update tb_Name set "), S(" Title =") + QuotedStr(title), S(" where id =") + N(id)}));
}

bool DeleteName(qint64 id)
{
    return ExecuteSQL(SqlText({S(" delete from tb_Name "), S(" where id =") + N(id)}));
}

std::optional<QString> HeldPrizeTitle(qint64 id)
{
    // The empty text in PrizeID is no prize, as the pool reads it.
    const auto table =
        QueryTable(SqlText({S(" select ifnull(p.Title, '') as PrizeTitle "), S(" from tb_Name n "),
                            S(" left join tb_Prize p on n.PrizeID = p.id "),
                            S(" where n.id = ") + N(id) + S(" and n.PrizeID is not null and n.PrizeID <> '' ")}));
    // No row: the participant is not there, or holds no prize.
    if (table->Eof())
        return std::nullopt;
    return table->FieldAsString(0);
}

bool DeleteAllNames()
{
    return ExecuteSQL(SqlText({S(" delete from tb_Name ")}));
}

bool ClearAllWinners()
{
    return ExecuteSQL(SqlText({S(" update tb_Name "), S(" set PrizeID = null ")}));
}

QString WinnerCondition(const QString &alias)
{
    // %1 is filled twice with the same alias: "n." gives " n.PrizeID is not null and n.PrizeID <>
    // '' ", and no alias gives the bare column.
    return S(" %1PrizeID is not null and %1PrizeID <> '' ").arg(alias);
}

std::vector<TPrizeRow> QueryPrizeList()
{
    const auto table = QueryTable(SqlText({S(" select * "), S(" from vb_Prize_HadNum "), S(" order by sort asc ")}));
    std::vector<TPrizeRow> rows;
    // An empty result returns before any FieldIndex lookup is made.
    if (table->RowCount() == 0)
        return rows;
    // Positions looked up once instead of by name for every cell of a long list.
    const auto at = [&table](const char *name) { return table->FieldIndex(QString::fromLatin1(name)); };
    const int id = at("id"), title = at("Title"), allNum = at("AllNum"), perNum = at("PerNum"), hadNum = at("HadNum"),
              prizeTitle = at("PrizeTitle"), picName = at("PicName"), sort = at("Sort");
    rows.reserve(table->RowCount());
    for (; !table->Eof(); table->Next()) {
        // Only the id is read as a number; the counts stay texts so the list shows what is stored.
        rows.push_back({table->FieldAsInteger(id), table->FieldAsString(title), table->FieldAsString(allNum),
                        table->FieldAsString(perNum), table->FieldAsString(hadNum), table->FieldAsString(prizeTitle),
                        table->FieldAsString(picName), table->FieldAsString(sort)});
    }
    return rows;
}

namespace {

QStringList NameListSelect()
{
    // The left join keeps participants without a prize; the alias PrizeTitle is the column
    // NameListRows looks up.
    return {S(" select n.id, n.Title as NameTitle, n.PicName, p.Title PrizeTitle "), S(" from tb_Name n "),
            S(" left join tb_Prize p on n.PrizeID = p.id ")};
}

std::vector<TNameListRow> NameListRows(const QStringList &sql)
{
    const auto table = QueryTable(SqlText(sql));
    std::vector<TNameListRow> rows;
    if (table->RowCount() == 0)
        return rows;
    const int id = table->FieldIndex(S("id")), title = table->FieldIndex(S("NameTitle")),
              prize = table->FieldIndex(S("PrizeTitle"));
    rows.reserve(table->RowCount());
    for (; !table->Eof(); table->Next())
        rows.push_back({table->FieldAsInteger(id), table->FieldAsString(title), table->FieldAsString(prize)});
    return rows;
}

} // namespace

std::vector<TNameListRow> QueryNamePage(std::optional<qint64> afterId, int pageRows)
{
    QStringList sql = NameListSelect();
    // Keyset paging: `afterId` is the last id of the previous page. With ids 1 to 250 and 100 rows
    // a page, the second call passes 100 and gets 101 to 200.
    if (afterId)
        sql << S(" where n.id > ") + QString::number(*afterId);
    // The order by id is what makes `afterId` continue exactly where the last page ended.
    sql << S(" order by n.id asc ") << S(" limit ") + QString::number(pageRows);
    return NameListRows(sql);
}

std::vector<TNameListRow> QueryWinnerList()
{
    // Only the prize's id is ordered on, so winners of one prize come together but in no set order
    // among themselves.
    return NameListRows(NameListSelect() << S(" where") + WinnerCondition(S("n.")) << S(" order by p.id asc "));
}
