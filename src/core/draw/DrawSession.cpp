#include "core/draw/DrawSession.h"

#include "core/common/Convert.h"
#include "core/data/DrawRecord.h"
#include "core/data/LuckyHelper.h"
#include "core/data/PrizeRule.h"
#include "core/data/SqliteHelper.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/SettingLogic.h"

#include <unordered_set>

using S = QString;

namespace {

// The session whose names roll now (one draw screen per program).
const TDrawSession *RollingSession = nullptr;
QString RollingPrizeID;

const QString Deleted = QStringLiteral("本轮有中奖人员已在抽奖期间被删除，本轮的中奖名单没有保存，请重新抽取本轮。");

void StopRolling(const TDrawSession *session)
{
    if (RollingSession == session)
        RollingSession = nullptr;
}

} // namespace

TDrawSession::TDrawSession(QObject *parent) : QObject(parent)
{
    // A few times a second: a change is caught up with well before the operator turns to the screen, and
    // the check itself (one pragma on the kept connection) costs microseconds.
    FCatchUp.setInterval(250);
    connect(&FCatchUp, &QTimer::timeout, this, &TDrawSession::CatchUpPool);
}

TDrawSession::~TDrawSession()
{
    StopRolling(this);
}

QString TDrawSession::RollingRefusal(const QString &prizeId)
{
    if (!RollingSession || (!prizeId.isEmpty() && prizeId != RollingPrizeID))
        return QString();
    return QStringLiteral("正在抽奖，请先按空格键停止本轮抽奖，再修改名单或奖项。");
}

void TDrawSession::SetStatus(TStatus status)
{
    FCurStatus = status;
    if (status != GameStart)
        StopRolling(this); // no names roll outside a draw's start and stop
    Q_EMIT statusChanged(status);
}

bool TDrawSession::PrepareNextPrize()
{
    // A new plan: no name of an earlier tick can be recorded any more, whatever left or abandoned it.
    FNameList_Preview.clear();
    FNameIds_Preview.clear();
    FPrizeSort = ReadPrizeSort(PrizeSortScreenDefault);
    std::unique_ptr<TSQLiteTable> prize;
    if (FChosenPrizeID > 0) {
        // The prize the operator chose comes first while it has places left; then the order goes on.
        prize = QueryTable(SqlText({S(" select * "), S(" from vb_Prize_HadNum "),
                                    S(" where AllNum > HadNum and id = ") + QString::number(FChosenPrizeID)}));
        if (prize->Eof())
            FChosenPrizeID = 0;
    }
    if (FChosenPrizeID == 0)
        prize = QueryTable(SqlText({S(" select * "), S(" from vb_Prize_HadNum "), S(" where AllNum > HadNum "),
                                    S(" order by Sort ") + FPrizeSort, S(" limit 1 ")}));
    if (prize->Eof()) {
        SetStatus(GameOver);
        FCurNum = 0;
        return false;
    }
    const int allNum = StrToInt(prize->GetFieldValByName(S("AllNum")));
    const int hadNum = StrToInt(prize->GetFieldValByName(S("HadNum")));
    const int perNum = StrToInt(prize->GetFieldValByName(S("PerNum")));
    TDrawPlan plan;
    try {
        plan = PlanDraw(allNum, hadNum, perNum);
    } catch (...) {
        // A prize that cannot be planned (none taken per draw) is drawn for nothing: nothing is planned,
        // so the next Space plans again and reports it again, and no stop can record for it.
        SetStatus(ExeRun);
        FPrizeID.clear();
        FCurNum = 0;
        throw;
    }
    SetStatus(GamePause);
    FPrizeID = prize->GetFieldValByName(S("id"));
    FTitle = prize->GetFieldValByName(S("Title"));
    FPrizeTitle = prize->GetFieldValByName(S("PrizeTitle"));
    FPrizePicName = prize->GetFieldValByName(S("PicName"));
    FRule = ReadPrizeRule(FPrizeID.toLongLong());
    FAllNum = allNum;
    FHadNum = hadNum;
    FPerNum = perNum;
    FUnNum = plan.unNum;
    FCurNum = plan.curNum;
    FAllTimes = plan.allTimes;
    FCurTimes = plan.curTimes;
    return true;
}

bool TDrawSession::PlanChosenPrize(qint64 prizeId)
{
    FChosenPrizeID = prizeId;
    return PrepareNextPrize();
}

std::vector<TPrizeChoice> TDrawSession::PrizesWithPlacesLeft() const
{
    const auto prizes = QueryTable(
        SqlText({S(" select id, Title, AllNum - HadNum as Places "), S(" from vb_Prize_HadNum "),
                 S(" where AllNum > HadNum "), S(" order by Sort ") + ReadPrizeSort(PrizeSortScreenDefault)}));
    std::vector<TPrizeChoice> choices;
    for (; !prizes->Eof(); prizes->Next())
        choices.push_back({prizes->FieldAsInteger(0), prizes->FieldAsString(1), int(prizes->FieldAsInteger(2))});
    return choices;
}

QString TDrawSession::StatusText() const
{
    const TDrawPlan plan{FAllNum, FHadNum, FUnNum, FPerNum, FCurNum, FAllTimes, FCurTimes};
    // Under a rule the hall sees how many can still win it; without one the line stays as it always was.
    if (FRule.Narrows())
        return ::StatusText(FTitle, plan, EligibleCount());
    return ::StatusText(FTitle, plan);
}

int TDrawSession::EligibleCount() const
{
    if (!PoolIsStale())
        return static_cast<int>(FPool.ids.size());
    // Under the rule as the database has it now, as the next reading of the pool will be.
    QStringList sql{S(" select count(*) "), S(" from tb_Name ")};
    sql << PoolCondition(FPrizeID.isEmpty() ? TPrizeRule() : ReadPrizeRule(FPrizeID.toLongLong()));
    return static_cast<int>(QueryTable(SqlText(sql))->FieldAsInteger(0));
}

void TDrawSession::BeginDraw()
{
    SetStatus(GameStart);
    // Only names picked by this draw's ticks may be recorded at its stop.
    FNameList_Preview.clear();
    FNameIds_Preview.clear();
    // A new draw gets a new seed: none of an earlier draw is used again, shown or not.
    FCommitted = false;
    FSeed.clear();
    FRevealedSeed.clear();
    FCommitment.clear();
    RollingSession = this;
    RollingPrizeID = FPrizeID;
}

bool TDrawSession::PoolIsStale() const
{
    return !FPoolStamp || FPoolSql != PoolSql() || !(*FPoolStamp == DataStamp());
}

void TDrawSession::LoadCandidatePool(const TLive &live)
{
    // A read already on its way is waited for rather than done twice; it counts when nothing changed since.
    while (FReader.Running()) {
        if (auto read = FReader.Take(5)) {
            InstallRead(std::move(*read));
            break;
        }
        if (live)
            live();
    }
    // Behind only by sign-ins whose word is still on its way: the draw takes the kept pool, and their word
    // brings them into the next one, instead of every participant read on Space.
    if (PoolIsStale() && !(FSignInsTold && OnlyOthersWroteSince())) {
        ReadPool(live);
    } else if (PoolIsStale()) {
        FPoolProven = false; // a reading confirms it once the database settles
    }
    if (FCurStatus == GameStart)
        Commit(); // the pool of this draw is known now
}

void TDrawSession::SetCatchUp(bool on)
{
    if (on)
        FCatchUp.start();
    else
        FCatchUp.stop();
}

void TDrawSession::CatchUpPool()
{
    if (FCurStatus == GameStart)
        return; // the pool of the draw that rolls stays as its commitment has it
    if (auto read = FReader.Take())
        InstallRead(std::move(*read));
    if (FReader.Running())
        return;
    std::optional<TDataStamp> stamp;
    try {
        stamp = DataStampNoWait();
    } catch (const ESQLiteException &) {
        return; // no database to read now (it is being replaced): the next round looks again
    }
    if (!stamp)
        return; // another process holds the file, or a batch is open: the next round looks again
    const bool settled = FLastSeen && *FLastSeen == *stamp;
    FLastSeen = stamp;
    if (!settled)
        return; // still changing (an import committing as it goes): the next round looks again
    // Nothing changed since the last look (the same database, the same plan): no statement at all, so a
    // lock another process takes meanwhile never holds up the screen here.
    if (FCheckedStamp && *FCheckedStamp == *stamp && FCheckedPrizeID == FPrizeID)
        return;
    try {
        // The rule as the database has it now (changed by another program, say), as a reading on Space
        // takes it.
        if (!FPrizeID.isEmpty())
            FRule = ReadPrizeRule(FPrizeID.toLongLong());
        const QString sql = PoolSql();
        FCheckedStamp = stamp;
        FCheckedPrizeID = FPrizeID;
        const bool current = FPoolStamp && *FPoolStamp == *stamp && FPoolSql == sql;
        if (!current || !FPoolProven)
            FReader.Start(GetFullPath(DataFolder::DatabaseFile), sql, *stamp);
    } catch (const ESQLiteException &) {
        // Whatever failed is for Space to meet and report; the catching up only tries again next round.
    }
}

bool TDrawSession::InstallRead(TPoolRead read)
{
    if (!read.error.isEmpty() || FCurStatus == GameStart || read.sql != PoolSql())
        return false;
    const std::optional<TDataStamp> now = DataStampNoWait();
    if (!now || !(*now == read.stamp))
        return false; // changed while it was read: the next round reads again
    FPool = std::move(read.pool);
    FPoolHash = std::move(read.hash);
    FPoolHashDirty = false;
    FStoredBase.clear();
    FRemovedSinceBase.clear();
    FPoolSql = read.sql;
    FPoolStamp = read.stamp;
    FPoolProven = true;
    FSignInsWaiting.clear(); // the reading has them
    return true;
}

QString TDrawSession::PoolSql() const
{
    // By id: the order the picks index and anyone checking a draw rebuilds (the picks come from the seed,
    // so a shuffled order would add nothing).
    QStringList sql{S(" select id, Title "), S(" from tb_Name ")};
    sql << PoolCondition(FRule) << S(" order by id ");
    return SqlText(sql);
}

void TDrawSession::ReadPool(const TLive &live)
{
    FPoolStamp.reset();
    // The rule as the database has it now: the plan's may have changed since (from outside the windows).
    FRule = FPrizeID.isEmpty() ? TPrizeRule() : ReadPrizeRule(FPrizeID.toLongLong());
    FPoolSql = PoolSql();
    const auto names = QueryTable(FPoolSql);
    FPool = {};
    FStoredBase.clear();
    FRemovedSinceBase.clear();
    FPoolStamp = DataStamp();
    FPoolProven = true;
    FSignInsWaiting.clear(); // the reading has them
    if (names->RowCount() > 0) {
        FPool.names.reserve(names->RowCount());
        FPool.ids.reserve(names->RowCount());
        const int id = names->FieldIndex(S("id")), title = names->FieldIndex(S("Title"));
        for (; !names->Eof(); names->Next()) {
            if (live)
                live();
            FPool.names << names->FieldAsString(title);
            FPool.ids.push_back(names->FieldAsInteger(id));
        }
    }
    // The fingerprint is taken now, once per reading, not on every Space.
    DrawProof::SortById(FPool); // sorted already, unless a table of another program orders ids otherwise
    FPoolHash = DrawProof::PoolHash(FPool);
    FPoolHashDirty = false;
}

void TDrawSession::EnsurePoolHash()
{
    if (std::exchange(FPoolHashDirty, false))
        FPoolHash = DrawProof::PoolHash(FPool);
}

void TDrawSession::Commit()
{
    EnsurePoolHash();
    FSeed = FFixedSeed ? DrawProof::FixedSeed(*FFixedSeed, FSeedsGiven++) : DrawProof::NewSeed();
    FRevealedSeed.clear();
    FTick = 0;
    FDrawStart = {};
    FDrawStart.prizeTitle = FTitle;
    FDrawStart.prizeId = FPrizeID.toLongLong();
    FDrawStart.drawNo = FCurTimes;
    FDrawStart.poolSize = static_cast<int>(FPool.names.size());
    FDrawStart.eveningNo = NextEveningNo();
    FCommitment = DrawProof::Commitment(FSeed, FPoolHash, FDrawStart.prizeId, FDrawStart.eveningNo);
    FDrawStart.commitment = DrawProof::Hex(FCommitment);
    FDrawStart.poolHash = DrawProof::Hex(FPoolHash);
    FDrawStartId = 0;
    FCommitted = true;
}

void TDrawSession::WriteDrawStart()
{
    // Our own entry leaves a current pool current, and one behind only by others' commits (sign-ins told
    // while the names roll) behind by those only.
    const bool poolWasCurrent = !PoolIsStale();
    FDrawStartId = AppendDrawStart(FDrawStart);
    if (poolWasCurrent)
        FPoolStamp = DataStamp();
    else if (FPoolStamp && FPoolStamp->changes != -1)
        FPoolStamp->changes = DataStamp().changes;
}

QStringList TDrawSession::PoolCondition(const TPrizeRule &rule) const
{
    // Participants marked absent or left out are in no pool, and the planned prize's rule narrows it; while
    // none of these applies, the statement is the usual one.
    QStringList extra;
    if (AnyAbsent())
        extra << NotAbsentCondition();
    if (AnyLeftOut())
        extra << NotLeftOutCondition();
    if (rule.Narrows())
        extra << RuleCondition(FPrizeID.toLongLong(), rule);
    QStringList sql;
    // Only those in the hall: the sign-in record decides, by id; nothing a phone sent is in the statement.
    if (FSignedInOnly)
        sql << S(" where id in (select NameID from tb_SignIn) ");
    if (FNotAllowRepeat) {
        if (sql.isEmpty() && extra.isEmpty())
            return {S(" where PrizeID is null or PrizeID = '' ")};
        // Under a rule of chosen groups, their few people lead the statement (looked up by id); the prize
        // column's index would make the engine visit everybody without a prize first.
        const bool byGroups = rule.Narrows() && rule.mode == TRuleMode::OnlyGroups;
        sql << (sql.isEmpty() ? S(" where") : S(" and")) +
                   (byGroups ? S(" (+PrizeID is null or +PrizeID = '') ") : S(" (PrizeID is null or PrizeID = '') "));
    }
    for (const QString &clause : std::as_const(extra))
        sql << (sql.isEmpty() ? S(" where") : S(" and")) + clause;
    return sql;
}

void TDrawSession::NoteSignIn(qint64 nameId)
{
    FSignInsTold = true;
    if (FCurStatus == GameStart) {
        FSignInsWaiting.push_back(nameId); // the rolling draw's pool is committed to: the next one has them
        return;
    }
    AddSignedIn({nameId});
}

bool TDrawSession::OnlyOthersWroteSince(std::optional<TDataStamp> now) const
{
    if (!now)
        now = DataStampNoWait();
    // This program's own writes move `changes`; other connections' commits move only `version`.
    return now && FPoolStamp && FPoolStamp->changes == now->changes && FPoolSql == PoolSql();
}

void TDrawSession::AddSignedIn(const std::vector<qint64> &ids)
{
    if (ids.empty() || !FPoolStamp)
        return; // no pool kept: the next reading has them
    // Only commits of other connections since the pool was last found current: those are taken to be the
    // sign-ins told, and a read confirms it once things are quiet. Otherwise the pool is behind anyway and
    // is read again as a whole.
    const std::optional<TDataStamp> now = DataStampNoWait();
    if (!now || !OnlyOthersWroteSince(*now)) {
        FPoolStamp.reset();
        return;
    }
    // Without the pool's order, the engine folds the pool's statement into this one and looks the few up by
    // id instead of listing the whole pool.
    QStringList sql{S(" select id, Title "), S(" from (select id, Title from tb_Name ")};
    sql << PoolCondition(FRule) << S(") where id in (") + IdList(ids) + ')';
    const auto joining = QueryTable(SqlText(sql));
    DrawProof::TPool newcomers;
    for (; !joining->Eof(); joining->Next()) {
        const qint64 id = joining->FieldAsInteger(0);
        if (!std::binary_search(FPool.ids.begin(), FPool.ids.end(), id)) { // told twice, or read with it
            newcomers.ids.push_back(id);
            newcomers.names << joining->FieldAsString(1);
        }
    }
    if (!newcomers.ids.empty()) {
        // One merge by id for all of them: a hall signing in while names rolled joins in one pass.
        DrawProof::SortById(newcomers);
        DrawProof::TPool merged;
        merged.ids.reserve(FPool.ids.size() + newcomers.ids.size());
        merged.names.reserve(FPool.names.size() + newcomers.names.size());
        size_t a = 0, b = 0;
        while (a < FPool.ids.size() || b < newcomers.ids.size()) {
            const bool fromPool =
                b == newcomers.ids.size() || (a < FPool.ids.size() && FPool.ids[a] < newcomers.ids[b]);
            DrawProof::TPool &from = fromPool ? FPool : newcomers;
            size_t &at = fromPool ? a : b;
            merged.ids.push_back(from.ids[at]);
            merged.names << std::move(from.names[qsizetype(at)]);
            ++at;
        }
        FPool = std::move(merged);
        FPoolHashDirty = true; // taken once, when a draw commits to the pool
        // The record can no longer rebuild the pool as an earlier one minus winners: the next stop stores it.
        FStoredBase.clear();
        FRemovedSinceBase.clear();
    }
    FPoolStamp = now;
    FPoolProven = false;
}

bool TDrawSession::Tick(const TLive &live)
{
    FNameList_Preview.clear();
    FNameIds_Preview.clear();
    if (FPool.names.isEmpty() || FAllNum == FHadNum)
        return false;
    if (!FCommitted)
        Commit();
    if (FTick == 0)
        WriteDrawStart(); // into the record before the first name is picked
    if (FPool.names.size() < FCurNum)
        FCurNum = static_cast<int>(FPool.names.size());
    ++FTick;
    for (const int at : DrawProof::PickIndices(FSeed, FTick, static_cast<int>(FPool.names.size()), FCurNum, live)) {
        FNameList_Preview << FPool.names[at];
        FNameIds_Preview.push_back(FPool.ids[size_t(at)]);
    }
    return true;
}

bool TDrawSession::RecordStop(QString *why)
{
    StopRolling(this);
    const std::vector<qint64> ids = std::exchange(FNameIds_Preview, {});
    const QStringList names = std::exchange(FNameList_Preview, {});
    if (ids.empty())
        return true;
    const bool poolWasCurrent = !PoolIsStale();
    // Behind only by people who signed in while the names rolled: they join after the stop (a sign-in whose
    // word is still on its way joins when it arrives).
    const bool behindBySignIns = !poolWasCurrent && FSignInsTold && OnlyOthersWroteSince();
    if (!RecordWinners(ids, names, why))
        return false;
    // Recorded: the seed may be seen now, and no later tick may draw from it again.
    FRevealedSeed = FSeed;
    FChosenPrizeID = 0; // a prize chosen out of order was drawn: the order goes on
    FCommitted = false;
    KeepPoolAfterStop(poolWasCurrent || behindBySignIns, ids); // the batch has ended: the stamp is the committed state
    if (behindBySignIns) {
        FPoolProven = false; // a reading confirms it once the database settles
        AddSignedIn(std::exchange(FSignInsWaiting, {}));
    }
    return true;
}

bool TDrawSession::RecordWinners(const std::vector<qint64> &ids, const QStringList &names, QString *why)
{
    auto refuse = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    // All names of one stop or none, and only into the prize and the places the plan counted: a failure
    // part-way, or a change made elsewhere while the names rolled, never leaves half a draw recorded.
    TSQLiteBatch batch;
    const auto places = QueryTable(
        SqlText({S(" select AllNum - HadNum as Places "), S(" from vb_Prize_HadNum "), S(" where id = ") + FPrizeID}));
    if (places->Eof() || StrToIntDef(places->GetFieldValByName(S("Places")), 0) < static_cast<int>(ids.size())) {
        batch.Rollback();
        return refuse(S("本轮抽取的奖项已被删除或名额已不够，本轮的中奖名单没有保存，请重新抽取。"));
    }
    // The people shown must still be in the pool: one given a prize by another program while the names
    // rolled would otherwise be moved to this prize behind the organiser's back.
    QStringList stillDrawable{S(" select count(*) "), S(" from (select * from tb_Name ")};
    stillDrawable << PoolCondition(ReadPrizeRule(FPrizeID.toLongLong())) << S(") where id in (") + IdList(ids) + ')';
    const auto drawable = QueryTable(SqlText(stillDrawable));
    if (drawable->FieldAsInteger(0) != static_cast<qint64>(ids.size())) {
        const auto present = QueryTable(S("select count(*) from tb_Name where id in (") + IdList(ids) + ')');
        batch.Rollback();
        if (present->FieldAsInteger(0) != static_cast<qint64>(ids.size()))
            return refuse(Deleted);
        return refuse(
            S("本轮有中奖人员已在抽奖期间被别的程序改为中奖者或缺席，本轮的中奖名单没有保存，请重新抽取本轮。"));
    }
    const QString notSaved = S("本轮的中奖名单没有保存到数据库，请重新抽取本轮。");
    for (const qint64 id : ids) {
        if (!RecordWinner(id)) {
            batch.Rollback();
            return refuse(notSaved);
        }
        if (ChangedRows() != 1) {
            batch.Rollback();
            return refuse(Deleted);
        }
    }
    // The record of the evening in the same transaction, with the seed and the tick that picked the names
    // and the pool they were picked from. It is a witness, not a gate: the hall has seen the names, so a
    // line that cannot be written (an old file, a table another program broke) does not undo them; the
    // operator hears of it once.
    const auto pool = [this]() -> TStoredPool {
        if (!FStoredBase.isEmpty())
            return {QByteArray(), FStoredBase, FRemovedSinceBase}; // kept from a pool stored: what left it
        return {DrawProof::PoolBytes(FPool), QString(), {}};
    };
    const QString recordProblem =
        RecordDrawStop(FDrawStartId, FDrawStart, RecordNames(names), DrawProof::Hex(FSeed), FTick, ids, pool);
    if (!recordProblem.isEmpty()) {
        // A full disk can make the engine drop the whole transaction, winners included.
        const auto held =
            QueryTable(SqlText({S(" select count(*) "), S(" from tb_Name "),
                                S(" where PrizeID = ") + FPrizeID + S(" and id in (") + IdList(ids) + ')'}));
        if (held->FieldAsInteger(0) != static_cast<qint64>(ids.size())) {
            batch.Rollback();
            return refuse(notSaved);
        }
    }
    if (!batch.Commit())
        return refuse(notSaved);
    if (recordProblem.isEmpty()) {
        FRecordFailureTold = false;
    } else if (!std::exchange(FRecordFailureTold, true) && why) {
        *why =
            S("本轮的中奖名单已保存，但没能写入抽奖记录：\r") + recordProblem + S("\r抽奖记录仍然写不进时不再提示。");
    }
    return true;
}

void TDrawSession::KeepPoolAfterStop(bool poolWasCurrent, const std::vector<qint64> &winners)
{
    if (!poolWasCurrent) {
        FPoolStamp.reset(); // changed by others meanwhile: read it again
        return;
    }
    // The pool of this stop is in the record now: the kept pool is that one without the winners.
    FStoredBase = FDrawStart.poolHash;
    FRemovedSinceBase = FNotAllowRepeat ? winners : std::vector<qint64>{};
    if (FNotAllowRepeat) {
        // The winners leave the pool: one pass, keeping the others' order.
        const std::unordered_set<qint64> won(winners.begin(), winners.end());
        qsizetype kept = 0;
        for (qsizetype i = 0; i < FPool.names.size(); ++i) {
            if (won.count(FPool.ids[size_t(i)]))
                continue;
            FPool.ids[size_t(kept)] = FPool.ids[size_t(i)];
            FPool.names[kept++] = std::move(FPool.names[i]);
        }
        FPool.ids.resize(size_t(kept));
        FPool.names.resize(kept);
        FPoolHash = DrawProof::PoolHash(FPool); // still by id: the winners left without moving the rest
        FPoolHashDirty = false;
    }
    FPoolStamp = DataStamp();
}

bool TDrawSession::RecordWinner(qint64 nameId)
{
    return ExecuteSQL(
        SqlText({S(" update tb_Name "), S(" set PrizeID = ") + FPrizeID, S(" where id = ") + QString::number(nameId)}));
}

bool TDrawSession::ClearWinners()
{
    return ClearWinnersRecorded(RecordKind::Restart);
}

std::vector<TBoardPrize> TDrawSession::BoardPrizes(const TLive &live) const
{
    const auto prizes = QueryTable(
        SqlText({S(" select id, Title, AllNum, PrizeTitle "), S(" from vb_Prize_HadNum "), S(" order by Sort asc ")}));
    std::vector<TBoardPrize> board;
    if (prizes->RowCount() == 0)
        return board;
    const int id = prizes->FieldIndex(S("id")), title = prizes->FieldIndex(S("Title")),
              allNum = prizes->FieldIndex(S("AllNum")), prizeTitle = prizes->FieldIndex(S("PrizeTitle"));
    for (; !prizes->Eof(); prizes->Next()) {
        if (live)
            live();
        TBoardPrize p{
            prizes->FieldAsString(title), prizes->FieldAsString(allNum), prizes->FieldAsString(prizeTitle), {}};
        const auto winners = QueryTable(
            SqlText({S(" select Title "), S(" from tb_Name "), S(" where PrizeID =") + prizes->FieldAsString(id)}));
        const int name = winners->RowCount() > 0 ? winners->FieldIndex(S("Title")) : 0;
        for (; !winners->Eof(); winners->Next()) {
            if (live)
                live();
            p.winners << winners->FieldAsString(name);
        }
        board.push_back(std::move(p));
    }
    return board;
}
