#pragma once
// The draw without a window: the state that Space drives, the plan of the coming draw, the candidate
// pool and the names of the current tick, the recording of a stop, and the results board's data. The draw
// screen is its front: it calls these in the documented order and shows what they leave behind.

#include "core/data/DrawRecord.h"
#include "core/data/PrizeRule.h"
#include "core/data/SqliteHelper.h"
#include "core/draw/DrawLogic.h"
#include "core/draw/DrawProof.h"
#include "core/draw/PoolReader.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

// A prize the operator can plan out of order.
struct TPrizeChoice {
    qint64 id = 0;
    QString title;
    int placesLeft = 0;
};

class TDrawSession : public QObject {
    Q_OBJECT
public:
    // The draw states, in their documented order.
    enum TStatus { ExeRun, GameStart, GamePause, GameOver, ShowLucky };
    Q_ENUM(TStatus)

    // Runs between items of a long loop (the front lets the window process messages there).
    using TLive = std::function<void()>;

    explicit TDrawSession(QObject *parent = nullptr);
    ~TDrawSession() override;

    // While names roll, what the draw draws from must not change under it: the windows ask here before
    // a command that would change it and show the refusal (empty while nothing rolls). `prizeId` asks for
    // one prize (empty: any change of the participants or of every prize).
    static QString RollingRefusal(const QString &prizeId = QString());

    TStatus CurStatus() const { return FCurStatus; }
    void SetStatus(TStatus status);

    // Reads the drawing order and plans the first prize with places left: true and the state GamePause
    // with the plan filled in, or false and the state GameOver when every prize is drawn. Raises for a
    // query that fails or a prize that takes no names per draw.
    bool PrepareNextPrize();
    // Plans the chosen prize next (false and the order as set when it has no places left); once one of
    // its draws is recorded, the order goes on as set.
    bool PlanChosenPrize(qint64 prizeId);
    // The prizes with places left, in drawing order.
    std::vector<TPrizeChoice> PrizesWithPlacesLeft() const;
    // The status line of the planned draw; under a rule it counts who can be drawn.
    QString StatusText() const;
    // How many the planned draw can pick from: the kept pool's size while it is current, else counted.
    int EligibleCount() const;
    // The planned prize's rule, as last read.
    const TPrizeRule &Rule() const { return FRule; }

    // The start of a draw: the state GameStart, and no name of an earlier tick left to record.
    void BeginDraw();
    // The pool of the coming draw, read and kept by id (the canonical order of the picks)
    // with its hash: every participant, or those without a prize while a participant wins at most once.
    // The pool is kept between draws: while nothing has written to the database since it was read (the
    // stop's own winners leave it as they are recorded), the kept pool is the pool and nothing is read.
    // In a draw begun, the draw's commitment follows (see Commit).
    void LoadCandidatePool(const TLive &live = {});
    // The draw's fresh secret seed and its commitment to it, the pool, the prize and the draw's number
    // that evening. The first tick writes it into the record before it picks a name (a database write
    // there, not on Space), and makes it first when the draw has none yet.
    void Commit();
    // Whether the next LoadCandidatePool reads the database (false: it keeps the pool it has).
    bool PoolIsStale() const;
    // With it on, a pool the database no longer matches is read again on a thread of its own as soon as
    // the database has settled (checked a few times a second while no names roll), so Space finds it
    // current. Off (tests driving the session step by step), the pool is read when a draw needs it.
    void SetCatchUp(bool on);
    // One round of the catching up: takes a read that has ended, starts one when the pool is behind.
    void CatchUpPool();
    // One tick: a fresh set of distinct people from the pool, the next tick's picks from the seed. False, with no
    // names, when there is nothing to draw (the pool is empty or the prize is full): the rolling stops.
    bool Tick(const TLive &live = {});
    // The stop: the people of the last tick become winners of the planned prize, all of them or none,
    // by their ids. Nothing is recorded when the prize is gone or has fewer places left than the plan
    // counted, or when a participant is gone: false, and `why` says it for the operator. The record of the
    // evening is a witness, not a gate: when its line cannot be written the winners are kept all the same
    // (true), and `why` says so the first time. The names are gone afterwards either way.
    bool RecordStop(QString *why = nullptr);
    // One participant, by id, as a winner of the planned prize (ExecuteSQL's result).
    bool RecordWinner(qint64 nameId);
    // Every winner of every prize cleared (the restart), and the record says so; false when the database
    // refused.
    bool ClearWinners();
    // Every prize in list order with its winners, for the results board.
    std::vector<TBoardPrize> BoardPrizes(const TLive &live = {}) const;

    void SetNotAllowRepeat(bool on) { FNotAllowRepeat = on; }
    // Only the participants who signed in from a phone are drawn.
    void SetSignedInOnly(bool on) { FSignedInOnly = on; }
    bool SignedInOnly() const { return FSignedInOnly; }
    // Someone signed in (told by the phone server's thread, after its commit): the kept pool takes them in
    // when they can be drawn, without reading every participant again; while names roll, after the stop.
    void NoteSignIn(qint64 nameId);
    bool NotAllowRepeat() const { return FNotAllowRepeat; }
    // Fixes the seeds of the draws from now on (tests): the k-th draw's seed is FixedSeed(seed, k).
    void SetRandomSeed(uint64_t seed)
    {
        FFixedSeed = seed;
        FSeedsGiven = 0;
    }
    // The commitment of the draw that rolls or stopped last (empty before any), and its seed once the
    // draw has stopped (empty while the names roll).
    const QByteArray &CommitmentValue() const { return FCommitment; }
    const QByteArray &RevealedSeed() const { return FRevealedSeed; }
    const QByteArray &PoolHashValue() const { return FPoolHash; }
    qint64 TickNo() const { return FTick; }

    QString PrizeID() const { return FPrizeID; }
    QString Title() const { return FTitle; }
    QString PrizeTitle() const { return FPrizeTitle; }
    QString PrizePicName() const { return FPrizePicName; }
    int CurNum() const { return FCurNum; }
    const QStringList &NameListAll() const { return FPool.names; }
    const QStringList &NameListPreview() const { return FNameList_Preview; }

Q_SIGNALS:
    void statusChanged(TDrawSession::TStatus status);

private:
    // The draw's commitment into the record of the evening.
    void WriteDrawStart();
    // Reads the pool from the database, sorts it by id and takes its hash.
    void ReadPool(const TLive &live);
    // The pool's where clause (no lines when everybody is in it): who can be drawn, decided here only.
    QStringList PoolCondition(const TPrizeRule &rule) const;
    // The statement that reads the pool: id and Title of everyone the condition lets in, by id.
    QString PoolSql() const;
    // A read made away from this thread becomes the kept pool when the database is still as it was when
    // the read was asked for and the pool is still read the same way.
    bool InstallRead(TPoolRead read);
    // People who signed in join the kept pool when the condition lets them in. Other connections' commits
    // since the pool was current are taken to be those sign-ins; the pool counts as unproven until a
    // reading confirms it once the database has settled (a commit of another program in the same moment
    // is caught then, and a stop checks its winners against the database in any case).
    void AddSignedIn(const std::vector<qint64> &ids);
    // Whether, since the pool was current, only other connections committed (this program wrote nothing),
    // the pool read the same way.
    bool OnlyOthersWroteSince(std::optional<TDataStamp> now = std::nullopt) const;
    void EnsurePoolHash();
    // The stop's winners in one batch, all or none.
    bool RecordWinners(const std::vector<qint64> &ids, const QStringList &names, QString *why);
    // After a recorded stop: the winners leave a pool that was current (while a participant wins once),
    // and it matches the database as the stop left it; a pool changed by others meanwhile is read again.
    void KeepPoolAfterStop(bool poolWasCurrent, const std::vector<qint64> &winners);

    TStatus FCurStatus = ExeRun;
    QString FPrizeSort;
    QString FPrizeID;
    QString FTitle;
    QString FPrizeTitle;
    QString FPrizePicName;
    int FAllNum = 0;
    int FHadNum = 0;
    int FUnNum = 0;
    int FPerNum = 0;
    int FCurNum = 0;
    int FAllTimes = 0;
    int FCurTimes = 0;
    DrawProof::TPool FPool; // by id: the pool's participant ids with their names
    QByteArray FPoolHash;
    // The kept pool as the record can rebuild it: a pool stored (its hash) without these ids; none after a
    // reading.
    QString FStoredBase;
    std::vector<qint64> FRemovedSinceBase;
    QStringList FNameList_Preview;
    std::vector<qint64> FNameIds_Preview; // the ids of the names shown
    // The database as the pool last matched it, and the rule it was read under; no stamp: not read.
    std::optional<TDataStamp> FPoolStamp;
    QString FPoolSql; // the statement the kept pool was read with
    // Read and found current (false: sign-ins were added to it, a read confirms it once things are quiet).
    bool FPoolProven = false;
    bool FPoolHashDirty = false;
    // Catching up away from this thread: the reader, the check's timer and the database as last checked.
    TPoolReader FReader;
    QTimer FCatchUp;
    std::optional<TDataStamp> FLastSeen;
    std::optional<TDataStamp> FCheckedStamp; // what the last full look saw, with the prize then planned
    QString FCheckedPrizeID;
    std::vector<qint64> FSignInsWaiting; // signed in while names rolled
    bool FSignInsTold = false;           // phones sign in: others' commits are mostly theirs
    TPrizeRule FRule;                    // the planned prize's
    qint64 FChosenPrizeID = 0;           // planned out of order until one of its draws is recorded
    bool FRolling = false;
    bool FRecordFailureTold = false; // the operator knows the record's lines are not being written
    // The draw's proof: its seed (secret until the stop), commitment, entry in the record and ticks.
    std::optional<uint64_t> FFixedSeed;
    uint64_t FSeedsGiven = 0;
    QByteArray FSeed;
    QByteArray FRevealedSeed;
    QByteArray FCommitment;
    TDrawStart FDrawStart;
    qint64 FDrawStartId = 0;
    qint64 FTick = 0;
    bool FCommitted = false;
    bool FNotAllowRepeat = true;
    bool FSignedInOnly = false;
};
