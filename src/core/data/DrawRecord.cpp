/*
 * Keeps the record of the evening in tb_DrawRecord and the absence marks in tb_Absent. A draw
 * writes a start entry while names roll, and AppendDrawStart returns its id. At the stop
 * RecordDrawStop turns that entry into a Draw entry, or writes a whole new one, and stores the
 * pool drawn from in tb_DrawPool once per hash. Voiding, clearing and restoring absent people
 * change the names and the record together through a batch, AllOrNothing or BothOrNeither.
 * QueryDrawRecord and StoredPool read the entries and pools back.
 */
#include "core/data/DrawRecord.h"

#include "core/data/LuckyHelper.h"
#include "core/data/SqliteHelper.h"

#include <QDateTime>

#include <iterator>

#include <map>

using S = QString;

namespace {

QString Now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A negative value stands for "none": drawNo -1 is written as null, while 0 stays 0.
QString NumberOrNull(qint64 value)
{
    return value < 0 ? S("null") : QString::number(value);
}

} // namespace

QString RecordNames(const QStringList &names)
{
    return names.join(QStringLiteral("、"));
}

// Returned as text rather than run, so the restore can execute it on its side file's connection.
// Only these six columns are named; the others are left out of the statement.
QString DrawRecordInsertSql(const QString &kind, const QString &prizeTitle, int drawNo, int poolSize,
                            const QString &names)
{
    return SqlText({S(" insert into tb_DrawRecord(Time, Kind, PrizeTitle, DrawNo, PoolSize, Names) "),
                    S(" values(") + QuotedStr(Now()) + ',' + QuotedStr(kind) + ',' + QuotedStr(prizeTitle) + ',' +
                        NumberOrNull(drawNo) + ',' + NumberOrNull(poolSize) + ',' + QuotedStr(names) + ')'});
}

bool AppendDrawRecord(const QString &kind, const QString &prizeTitle, int drawNo, int poolSize, const QString &names)
{
    return ExecuteSQL(DrawRecordInsertSql(kind, prizeTitle, drawNo, poolSize, names));
}

namespace {

// An empty base hash is stored as null rather than as quoted empty text.
QString TextOrNull(const QString &text)
{
    return text.isEmpty() ? S("null") : QuotedStr(text);
}

} // namespace

// One above the highest evening number, so an empty record gives ifnull(null, 0) + 1 = 1. An
// engine error also gives 1.
qint64 NextEveningNo()
{
    try {
        return QueryTable(S("select ifnull(max(EveningNo), 0) + 1 from tb_DrawRecord"))->FieldAsInteger(0);
    } catch (const ESQLiteException &) {
        return 1; // a record without the column: writing the entry reports it
    }
}

qint64 AppendDrawStart(const TDrawStart &start)
{
    // Nothing is shown here while names roll: a start that cannot be written is made whole at the stop,
    // which tells the operator once when the record cannot take it either.
    try {
        // The start has empty Names and no Seed, Tick or WinnerIds yet; the stop fills them in.
        QueryTable(SqlText(
            {S(" insert into tb_DrawRecord(Time, Kind, PrizeTitle, DrawNo, PoolSize, Names, PrizeID, EveningNo, "
               "Commitment, PoolHash) "),
             S(" values(") + QuotedStr(Now()) + ',' + QuotedStr(RecordKind::DrawStarted) + ',' +
                 QuotedStr(start.prizeTitle) + ',' + NumberOrNull(start.drawNo) + ',' + NumberOrNull(start.poolSize) +
                 S(",'',") + QString::number(start.prizeId) + ',' + QString::number(start.eveningNo) + ',' +
                 QuotedStr(start.commitment) + ',' + QuotedStr(start.poolHash) + ')'}));
        // The new entry's id, for RecordDrawStop. The 0 returned on failure makes the stop write a
        // whole new entry instead, since only a startId above 0 is updated.
        return QueryTable(S("select last_insert_rowid()"))->FieldAsInteger(0);
    } catch (const ESQLiteException &) {
        return 0;
    }
}

namespace {

// Raises instead of showing: the record is a witness, and the stop says once what went wrong.
void RecordDrawStopOrRaise(qint64 startId, const TDrawStart &start, const QString &names, const QString &seed,
                           qint64 tick, const std::vector<qint64> &winnerIds, const std::function<TStoredPool()> &pool)
{
    QStringList ids;
    for (const qint64 id : winnerIds)
        ids << QString::number(id);
    // The entry of the start, when it is there and still this draw's; otherwise a whole new one.
    bool updated = false;
    if (startId > 0) {
        // Matches only while the entry is still a DrawStarted with this draw's commitment. If the
        // entry was cleared or replaced meanwhile, no row changes.
        QueryTable(SqlText(
            {S(" update tb_DrawRecord "),
             S(" set Time = ") + QuotedStr(Now()) + S(", Kind = ") + QuotedStr(RecordKind::Draw) + S(", PoolSize = ") +
                 NumberOrNull(start.poolSize) + S(", Names = ") + QuotedStr(names) + S(", Seed = ") + QuotedStr(seed) +
                 S(", Tick = ") + QString::number(tick) + S(", WinnerIds = ") + QuotedStr(ids.join(',')),
             S(" where id = ") + QString::number(startId) + S(" and Kind = ") + QuotedStr(RecordKind::DrawStarted) +
                 S(" and Commitment = ") + QuotedStr(start.commitment)}));
        // Exactly one changed row means the start became the draw. Zero rows falls through to the
        // insert.
        updated = ChangedRows() == 1;
    }
    if (!updated) {
        // The column list drops its first column, the id that QueryDrawRecord reads at index 0.
        // The thirteen values below then line up with Time through WinnerIds.
        QueryTable(SqlText({S(" insert into tb_DrawRecord(") + S(DrawRecordColumns).section(',', 1).trimmed() + ')',
                            S(" values(") + QuotedStr(Now()) + ',' + QuotedStr(RecordKind::Draw) + ',' +
                                QuotedStr(start.prizeTitle) + ',' + NumberOrNull(start.drawNo) + ',' +
                                NumberOrNull(start.poolSize) + ',' + QuotedStr(names) + ',' +
                                QString::number(start.prizeId) + ',' + QString::number(start.eveningNo) + ',' +
                                QuotedStr(start.commitment) + ',' + QuotedStr(start.poolHash) + ',' + QuotedStr(seed) +
                                ',' + QString::number(tick) + ',' + QuotedStr(ids.join(',')) + ')'}));
    }
    // Each pool once, however many stops drew from it (a few hundred rows at most: no index needed).
    const QString hash = QuotedStr(start.poolHash);
    // A pool already stored returns here before pool() is called. The callback that builds the
    // bytes therefore runs only for a hash not seen before.
    if (QueryTable(S("select exists(select 1 from tb_DrawPool where PoolHash = ") + hash + ')')->FieldAsInteger(0))
        return;
    const TStoredPool stored = pool();
    // The pool's bytes as a bound blob: at 100,000 people they are megabytes, too many to spell out in the
    // statement at a stop.
    ExecuteWithBlob(SqlText({S(" insert into tb_DrawPool(PoolHash, Pool, BaseHash, Removed) "),
                             S(" values(") + hash + S(", ?1, ") + TextOrNull(stored.baseHash) + ',' +
                                 QuotedStr(IdList(stored.removed)) + ')'}),
                    stored.bytes);
}

} // namespace

// Returns an empty text when everything was written, or else the engine's message for the stop to
// show once.
QString RecordDrawStop(qint64 startId, const TDrawStart &start, const QString &names, const QString &seed, qint64 tick,
                       const std::vector<qint64> &winnerIds, const std::function<TStoredPool()> &pool)
{
    try {
        RecordDrawStopOrRaise(startId, start, names, seed, tick, winnerIds, pool);
    } catch (const ESQLiteException &e) {
        return e.Message();
    }
    return QString();
}

// False when no pool has this hash, and `pool` is left untouched then. Removed is a comma list;
// SkipEmptyParts turns an empty one into an empty vector.
bool StoredPool(const QString &poolHash, TStoredPool *pool)
{
    const auto table = QueryTable(SqlText({S(" select Pool, BaseHash, Removed "), S(" from tb_DrawPool "),
                                           S(" where PoolHash = ") + QuotedStr(poolHash)}));
    if (table->Eof())
        return false;
    pool->bytes = table->FieldAsBytes(0);
    pool->baseHash = table->FieldAsString(1);
    pool->removed.clear();
    for (const QString &id : table->FieldAsString(2).split(',', Qt::SkipEmptyParts))
        pool->removed.push_back(id.toLongLong());
    return true;
}

// Newest first by id. Apart from the id, every column is kept as text, the numeric ones included.
std::vector<TDrawRecordRow> QueryDrawRecord()
{
    const auto table =
        QueryTable(SqlText({S(" select ") + S(DrawRecordColumns), S(" from tb_DrawRecord "), S(" order by id desc ")}));
    std::vector<TDrawRecordRow> rows;
    if (table->RowCount() == 0)
        return rows;
    rows.reserve(table->RowCount());
    for (; !table->Eof(); table->Next()) {
        TDrawRecordRow row;
        row.id = table->FieldAsInteger(0);
        QString *texts[] = {&row.time,  &row.kind,    &row.prizeTitle, &row.drawNo,     &row.poolSize,
                            &row.names, &row.prizeId, &row.eveningNo,  &row.commitment, &row.poolHash,
                            &row.seed,  &row.tick,    &row.winnerIds};
        for (int i = 0; i < int(std::size(texts)); ++i)
            *texts[i] = table->FieldAsString(i + 1);
        rows.push_back(std::move(row));
    }
    return rows;
}

// A missing tb_Absent gives an empty set rather than an error.
QSet<qint64> AbsentIds()
{
    QSet<qint64> ids;
    try {
        for (auto table = QueryTable(S("select NameID from tb_Absent")); !table->Eof(); table->Next())
            ids.insert(table->FieldAsInteger(0));
    } catch (const ESQLiteException &) {
        // No such table: nobody is absent.
    }
    return ids;
}

bool AnyAbsent()
{
    try {
        return QueryTable(S("select exists(select 1 from tb_Absent)"))->FieldAsInteger(0) != 0;
    } catch (const ESQLiteException &) {
        return false; // no such table: nobody is absent
    }
}

// Unlike AbsentIds, a query that uses this condition fails when tb_Absent does not exist. The
// blanks on both ends let it be pasted between other clauses.
QString NotAbsentCondition()
{
    return S(" id not in (select NameID from tb_Absent) ");
}

// For A and C winning 一等奖 and B winning 二等奖, this lists "一等奖 2 名、二等奖 1 名" and names A、B、C. The map
// counts each prize, and the list keeps the order in which each first appeared.
QString VoidQuestion(const std::vector<TVoidedWinner> &winners)
{
    // The prizes in the order they first appear, each with its count.
    QStringList prizes;
    std::map<QString, int> counts;
    QStringList names;
    for (const TVoidedWinner &w : winners) {
        if (counts[w.prizeTitle]++ == 0)
            prizes << w.prizeTitle;
        names << w.name;
    }
    QStringList perPrize;
    for (const QString &p : prizes)
        perPrize << QStringLiteral("%1 %2 名").arg(p).arg(counts[p]);
    constexpr int ShownNames = 10;
    // Only the first ten names are shown, with 等 after them when there are more.
    QString who = RecordNames(names.mid(0, ShownNames));
    if (names.size() > ShownNames)
        who += QStringLiteral(" 等");
    return QStringLiteral("将作废 %1 名中奖者（%2）：%3。\r作废后其中奖记录被清除并标记为缺席，不再参加抽奖；"
                          "空出的名额在下次按空格键时重新抽取。是否确定作废？")
        .arg(winners.size())
        .arg(perPrize.join(QStringLiteral("、")), who);
}

// On refusal, the reason goes to `why` when it is given, and false is returned. The winners lose
// their prize, are marked absent, and a Void entry names them, all in one batch.
bool VoidWinners(const std::vector<TVoidedWinner> &winners, QString *why)
{
    const auto refuse = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (winners.empty())
        return refuse(S("请先在中奖名单中选择要作废的中奖者。"));
    std::vector<qint64> ids;
    QStringList names, prizes;
    for (const TVoidedWinner &w : winners) {
        ids.push_back(w.id);
        names << w.name;
        if (!prizes.contains(w.prizeTitle))
            prizes << w.prizeTitle;
    }
    const QString notSaved = S("作废没有保存到数据库，中奖名单没有改变。");
    TSQLiteBatch batch;
    // Only people who still hold a prize: one voided meanwhile, or deleted, is not voided twice.
    const auto held = QueryTable(SqlText({S(" select count(*) "), S(" from tb_Name "),
                                          S(" where") + WinnerCondition() + S("and id in (") + IdList(ids) + ')'}));
    // Every id must still be a winner. A duplicate id also fails this test: A listed twice gives 2
    // ids, but count(*) finds 1 row.
    if (held->FieldAsInteger(0) != static_cast<qint64>(ids.size())) {
        batch.Rollback();
        return refuse(S("选中的中奖者已有变化（已被删除或已不是中奖者），请刷新中奖名单后再作废。"));
    }
    const QString now = Now();
    bool ok = ExecuteSQL(
        SqlText({S(" update tb_Name "), S(" set PrizeID = null "), S(" where id in (") + IdList(ids) + ')'}));
    // Stops at the first failed insert. `insert or replace` gives someone already marked absent a
    // new Time instead of failing.
    for (size_t i = 0; ok && i < ids.size(); ++i) {
        ok = ExecuteSQL(SqlText({S(" insert or replace into tb_Absent(NameID, Time) "),
                                 S(" values(") + QString::number(ids[i]) + ',' + QuotedStr(now) + ')'}));
    }
    // The prizes are deduplicated in first-seen order, so voiding three 一等奖 winners records 一等奖
    // once.
    ok = ok && AppendDrawRecord(RecordKind::Void, prizes.join(QStringLiteral("、")), -1, -1, RecordNames(names));
    if (!ok) {
        batch.Rollback();
        return refuse(notSaved);
    }
    if (!batch.Commit())
        return refuse(notSaved);
    return true;
}

bool ClearWinnersRecorded(const QString &kind)
{
    int absent = 0;
    // The count is taken before the clearing so the entry can say how many marks went. For 3
    // absent people the note reads 缺席标记已清除（3 人）; for none it is empty.
    try {
        absent = int(QueryTable(S("select count(*) from tb_Absent"))->FieldAsInteger(0));
    } catch (const ESQLiteException &) {
        // No such table: nobody to count; clearing it below says why it failed.
    }
    const QString note = absent > 0 ? QStringLiteral("缺席标记已清除（%1 人）").arg(absent) : QString();
    // Each step runs only if the one before succeeded, and AllOrNothing decides whether the three
    // stand together.
    return AllOrNothing([&] {
        return ClearAllWinners() && ExecuteSQL(S("delete from tb_Absent")) &&
               AppendDrawRecord(kind, QString(), -1, -1, note);
    });
}

bool RestoreAbsent(const std::vector<qint64> &ids, const QStringList &names)
{
    // An empty list changes nothing and writes no entry.
    if (ids.empty())
        return true;
    return BothOrNeither(
        [&ids] {
            return ExecuteSQL(SqlText({S(" delete from tb_Absent "), S(" where NameID in (") + IdList(ids) + ')'}));
        },
        [&names] { return AppendDrawRecord(RecordKind::RestoreAbsent, QString(), -1, -1, RecordNames(names)); });
}
