#include "core/draw/DrawSession.h"

#include "core/common/Convert.h"
#include "core/data/LuckyHelper.h"
#include "core/data/SqliteHelper.h"
#include "core/settings/IniHelper.h"
#include "core/settings/SettingKeys.h"

using S = QString;

TDrawSession::TDrawSession(QObject *parent) : QObject(parent) {}

void TDrawSession::SetStatus(TStatus status)
{
    FCurStatus = status;
    Q_EMIT statusChanged(status);
}

bool TDrawSession::PrepareNextPrize()
{
    // A new plan: no name of an earlier tick can be recorded any more, whatever left or abandoned it.
    FNameList_Preview.clear();
    FPrizeSort = ReadIniString(IniSettings::MainSection(), S::fromLatin1(KeyPrizeSort),
                               S::fromLatin1(PrizeSortScreenDefault), IniSettings::File());
    const auto prize = QueryTable(SqlText({S(" select * "), S(" from vb_Prize_HadNum "), S(" where AllNum > HadNum "),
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
    FAllNum = allNum;
    FHadNum = hadNum;
    FPerNum = perNum;
    FUnNum = plan.unNum;
    FCurNum = plan.curNum;
    FAllTimes = plan.allTimes;
    FCurTimes = plan.curTimes;
    return true;
}

QString TDrawSession::StatusText() const
{
    return ::StatusText(FTitle, {FAllNum, FHadNum, FUnNum, FPerNum, FCurNum, FAllTimes, FCurTimes});
}

void TDrawSession::BeginDraw()
{
    SetStatus(GameStart);
    // Only names picked by this draw's ticks may be recorded at its stop.
    FNameList_Preview.clear();
}

void TDrawSession::LoadCandidatePool(const TLive &live)
{
    QStringList sql{S(" select * "), S(" from tb_Name ")};
    if (FNotAllowRepeat)
        sql << S(" where PrizeID is null or PrizeID = '' ");
    sql << S(" order by random() ");
    const auto names = QueryTable(SqlText(sql));
    FNameList_All.clear();
    if (names->RowCount() == 0)
        return;
    FNameList_All.reserve(names->RowCount());
    const int title = names->FieldIndex(S("Title"));
    for (; !names->Eof(); names->Next()) {
        if (live)
            live();
        FNameList_All << names->FieldAsString(title);
    }
}

bool TDrawSession::Tick(const TLive &live)
{
    FNameList_Preview.clear();
    if (FNameList_All.isEmpty() || FAllNum == FHadNum)
        return false;
    if (FNameList_All.size() < FCurNum)
        FCurNum = static_cast<int>(FNameList_All.size());
    FNameList_Preview = PickNames(FNameList_All, FCurNum, FRandom, live);
    return true;
}

bool TDrawSession::RecordStop()
{
    // All names of one stop or none: a failure part-way never leaves half a draw recorded.
    bool recorded = true;
    {
        TSQLiteBatch batch;
        for (const QString &name : std::as_const(FNameList_Preview))
            recorded = RecordWinner(name) && recorded;
        if (recorded)
            recorded = batch.Commit();
        else
            batch.Rollback();
    }
    const bool hadNames = !FNameList_Preview.isEmpty();
    FNameList_Preview.clear();
    return recorded || !hadNames;
}

bool TDrawSession::RecordWinner(const QString &name)
{
    return ExecuteSQL(
        SqlText({S(" update tb_Name "), S(" set PrizeID = ") + FPrizeID, S(" where Title =") + QuotedStr(name)}));
}

bool TDrawSession::ClearWinners()
{
    return ClearAllWinners();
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
