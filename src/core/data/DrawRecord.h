#pragma once
// The program's own records beside the documented tables: the record of the evening (tb_DrawRecord: every
// stop with its prize, draw number, pool size and names, and every restart, clearing, voiding and restore)
// and the participants marked absent (tb_Absent), who are in no later pool until restored.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// What an entry of the record says happened.
namespace RecordKind {
inline const QString Draw = QStringLiteral("抽奖");
inline const QString DrawStarted = QStringLiteral("开始抽奖"); // a draw started and not (yet) stopped
inline const QString Restart = QStringLiteral("重新开始抽奖");
inline const QString ClearNames = QStringLiteral("清空全部名单");
inline const QString ClearWinners = QStringLiteral("清空中奖记录");
inline const QString ClearPrizes = QStringLiteral("清空全部奖项和中奖记录");
inline const QString DeletePrize = QStringLiteral("删除奖项");
inline const QString DeleteWinner = QStringLiteral("删除中奖者");
inline const QString Void = QStringLiteral("作废");
inline const QString RestoreAbsent = QStringLiteral("恢复缺席");
inline const QString RestoreBackup = QStringLiteral("恢复备份");
} // namespace RecordKind

// The text the lists show for an absent participant in place of a prize.
inline const QString AbsentText = QStringLiteral("缺席");

// Every column of the record, in the order QueryDrawRecord reads them.
inline constexpr char DrawRecordColumns[] =
    "id, Time, Kind, PrizeTitle, DrawNo, PoolSize, Names, PrizeID, EveningNo, Commitment, PoolHash, Seed, Tick, "
    "WinnerIds";

// One entry of the record, as stored (numbers as texts, empty where they do not apply).
struct TDrawRecordRow {
    qint64 id = 0;
    QString time;
    QString kind;
    QString prizeTitle;
    QString drawNo;
    QString poolSize;
    QString names; // the names, "、" between them, or what else the entry needs to say
    // A draw's proof (empty for other entries): the prize's id, the draw's number that evening, the
    // commitment, the pool hash, the seed and the tick's number (after the stop) in hexadecimal and
    // digits, and the winners' ids in the order picked, "," between them.
    QString prizeId;
    QString eveningNo;
    QString commitment;
    QString poolHash;
    QString seed;
    QString tick;
    QString winnerIds;
};

// A draw's entry at its start, before any name is chosen: what the screen commits to.
struct TDrawStart {
    QString prizeTitle;
    qint64 prizeId = 0;
    int drawNo = 0;       // the prize's draw
    qint64 eveningNo = 0; // the draw's number that evening
    int poolSize = 0;
    QString commitment; // hexadecimal
    QString poolHash;   // hexadecimal
};
// The number the next draw of the evening gets: one more than the record's last.
qint64 NextEveningNo();
// Appends the start of a draw; the entry's id, or 0 when it could not be written (nothing is shown).
qint64 AppendDrawStart(const TDrawStart &start);
// A draw's pool as the record keeps it: its canonical bytes (base64 in the table), or, for a pool kept
// from an earlier one, that pool's hash and the ids that left it since (each pool whole would take some
// 2.5 MB a stop with 100,000 people).
struct TStoredPool {
    QByteArray bytes;
    QString baseHash;
    std::vector<qint64> removed;
};
// The stop of the draw started as entry `startId` (0: none was written; the entry is made now): the
// winners, the seed and the tick, and the pool under its hash unless kept already (`pool` gives it only
// then). Call it inside the stop's batch. Shows nothing: an empty text, or the engine's text of what could
// not be written (the stop's winners stand without it).
QString RecordDrawStop(qint64 startId, const TDrawStart &start, const QString &names, const QString &seed, qint64 tick,
                       const std::vector<qint64> &winnerIds, const std::function<TStoredPool()> &pool);
// The pool kept under a hash; false when there is none.
bool StoredPool(const QString &poolHash, TStoredPool *pool);

// The statement AppendDrawRecord runs, for a database of another connection.
QString DrawRecordInsertSql(const QString &kind, const QString &prizeTitle = QString(), int drawNo = -1,
                            int poolSize = -1, const QString &names = QString());
// Appends an entry stamped with the current time; a negative draw number or pool size is left empty.
// ExecuteSQL's result (false after its error text was shown).
bool AppendDrawRecord(const QString &kind, const QString &prizeTitle = QString(), int drawNo = -1, int poolSize = -1,
                      const QString &names = QString());
// The names of a stop or a voiding as the record keeps them.
QString RecordNames(const QStringList &names);
// Every entry, newest first. Raises like QueryTable.
std::vector<TDrawRecordRow> QueryDrawRecord();

// The ids of the participants marked absent; none when the table is empty or cannot be read (a database
// of an older program on a read-only medium).
QSet<qint64> AbsentIds();
// Whether anybody is marked absent (the same reading, without fetching the ids).
bool AnyAbsent();
// The pool's condition that leaves the absent out, for a statement over tb_Name.
QString NotAbsentCondition();

// A winner chosen for voiding, as the winners view shows it.
struct TVoidedWinner {
    qint64 id = 0;
    QString name;
    QString prizeTitle;
};
// The question before voiding: how many, of which prize, and who.
QString VoidQuestion(const std::vector<TVoidedWinner> &winners);
// Voids the winners, all or none: their prize is cleared, they are marked absent, and the record says so.
// False, with `why` for the operator, when nothing was changed.
bool VoidWinners(const std::vector<TVoidedWinner> &winners, QString *why = nullptr);
// Every winner cleared and every absent mark with them (the evening starts again; a person voided at the
// rehearsal is drawn again), and the record says so under `kind`, all or none.
bool ClearWinnersRecorded(const QString &kind);
// Takes the absent mark off the participants (by id, with their names for the record), all or none.
bool RestoreAbsent(const std::vector<qint64> &ids, const QStringList &names);
