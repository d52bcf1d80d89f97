// The draw: Space by state, planning the next prize, the start and stop transitions, the ticks of the
// rolling names and the recording of the winners.

#include "gui/draw/MainFrm.h"

#include "core/common/DataFolder.h"
#include "core/common/Convert.h"
#include "core/data/LuckyHelper.h"
#include "core/data/SqliteHelper.h"
#include "gui/draw/CuePlayer.h"
#include "gui/widgets/DrawWidgets.h"
#include "core/settings/IniHelper.h"
#include "gui/widgets/BaseHelper.h"

#include <QAction>
#include <QFileInfo>
#include <QTimer>

namespace {

const QString PressSpaceText = QStringLiteral("请按空格键开始抽奖");

} // namespace

void TFrmMain::SpacePressed()
{
    switch (FCurStatus) {
    case GamePause: StartTransition(); break;
    case GameStart: StopTransition(); break;
    case ShowLucky: ResultsAgain(); break;
    case ExeRun:
    case GameOver: PrepareNextPrizeOrOffer(); break;
    }
}

void TFrmMain::StartTransition()
{
    lblCurrentPrize->setText(RunningStatusText(lblCurrentPrize->text()));
    FCurStatus = GameStart;
    // Only names picked by this draw's ticks may be recorded at its stop.
    FNameList_Preview.clear();
    PlayRollingCue();
    LoadCandidatePool();
    tmrPreview->start();
    ShowPrizeInfo();
}

void TFrmMain::StopTransition()
{
    FCurStatus = GamePause;
    PlayStopCue();
    tmrPreview->stop();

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
    if (hadNames && !recorded)
        ShowError(QStringLiteral("本轮的中奖名单没有保存到数据库，请重新抽取本轮。"));
    PrepareNextPrizeOrOffer();
}

void TFrmMain::ResultsAgain()
{
    tmrPreview->stop();
    if (ShowConfirm(QStringLiteral("已经抽奖完毕，是否显示抽奖结果？")))
        ShowResults();
}

void TFrmMain::NOpenPrizeTaskClick()
{
    RunSerialized([this] { PrepareNextPrizeOrOffer(); });
}

void TFrmMain::NShowLuckyNameClick()
{
    RunSerialized([this] { PrepareNextPrizeOrOffer(); });
}

void TFrmMain::NReturnBackClick()
{
    RunSerialized([this] {
        FCurStatus = GameStart;
        MediaPlayer1->Stop();
        tmrLucky->stop();
        tmrPreview->stop();
        NReturnBack->setEnabled(false);
        lblLucky->setText(PressSpaceText);
        CentreLucky();
        lblMainTitle->show();
        lblSubTitle->show();
        lblCurrentPrize->show();
    });
}

void TFrmMain::NPrizeAgainClick()
{
    RunSerialized([this] {
        if (!ShowConfirm(QStringLiteral("执行此操作将清除所有中奖记录，且不能恢复！是否继续执行？")))
            return;
        tmrLucky->stop();
        tmrPreview->stop();
        lblLucky->setText(PressSpaceText);
        CentreLucky();
        ClearAllWinners(); // a failure is shown by the database layer; the restart goes on
        ShowInfo(QStringLiteral("已经清空全部中奖记录，请重新抽奖！"));
        PrepareNextPrizeOrOffer();
        lblCurrentPrize->show();
    });
}

void TFrmMain::PrepareNextPrizeOrOffer()
{
    if (PrepareNextPrize())
        return;
    if (ShowConfirm(QStringLiteral("已经抽奖完毕，是否显示所有抽奖结果？"))) {
        FCurStatus = ShowLucky;
        ShowResults();
    }
}

bool TFrmMain::PrepareNextPrize()
{
    FPrizeSort = ReadIniString(IniSettings::MainSection(), QStringLiteral("PrizeSort"), QStringLiteral("asc"),
                               IniSettings::File());
    const auto prize = QueryTable(SqlText({QStringLiteral(" select * "), QStringLiteral(" from vb_Prize_HadNum "),
                                           QStringLiteral(" where AllNum > HadNum "),
                                           QStringLiteral(" order by Sort ") + FPrizeSort, QStringLiteral(" limit 1 ")}));
    if (prize->Eof()) {
        FCurStatus = GameOver;
        NShowLuckyName->setEnabled(true);
        FCurNum = 0;
        lblPrizeTitle->setText(QString());
        imgPrizePic->clearPicture();
        return false;
    }
    FCurStatus = GamePause;
    NShowLuckyName->setEnabled(false);
    FPrizeID = prize->GetFieldValByName(QStringLiteral("id"));
    FTitle = prize->GetFieldValByName(QStringLiteral("Title"));
    FPrizeTitle = prize->GetFieldValByName(QStringLiteral("PrizeTitle"));
    FPrizePicName = prize->GetFieldValByName(QStringLiteral("PicName"));
    FAllNum = StrToInt(prize->GetFieldValByName(QStringLiteral("AllNum")));
    FHadNum = StrToInt(prize->GetFieldValByName(QStringLiteral("HadNum")));
    FPerNum = StrToInt(prize->GetFieldValByName(QStringLiteral("PerNum")));
    const TDrawPlan plan = PlanDraw(FAllNum, FHadNum, FPerNum);
    FUnNum = plan.unNum;
    FCurNum = plan.curNum;
    FAllTimes = plan.allTimes;
    FCurTimes = plan.curTimes;
    lblCurrentPrize->setText(StatusText(FTitle, plan));
    lblCurrentPrize->move(CentredLeft(width(), lblCurrentPrize->width()), lblCurrentPrize->y());
    lblMainTitle->show();
    lblSubTitle->show();
    lblCurrentPrize->show();
    return true;
}

void TFrmMain::ShowPrizeInfo()
{
    if (ReadIniBool(IniSettings::MainSection(), QStringLiteral("HidePrizeNameAndPic"), true, IniSettings::File())) {
        lblPrizeTitle->hide();
        imgPrizePic->hide();
        return;
    }
    lblPrizeTitle->show();
    imgPrizePic->show();
    lblPrizeTitle->setText(PrizeInfoText(FTitle, FPrizeTitle));
    const QString path = FDir + QString::fromUtf8(DataFolder::PrizePicDir) + FPrizePicName;
    if (QFileInfo(path).isFile()) {
        imgPrizePic->setPicture(LoadPicture(path));
        imgPrizePic->move(imgPrizePic->x(), lblPrizeTitle->y() + lblPrizeTitle->height() + 5);
    } else {
        imgPrizePic->clearPicture();
    }
}

void TFrmMain::LoadCandidatePool()
{
    QStringList sql{QStringLiteral(" select * "), QStringLiteral(" from tb_Name ")};
    if (FNotAllowRepeat)
        sql << QStringLiteral(" where PrizeID is null or PrizeID = '' ");
    sql << QStringLiteral(" order by random() ");
    const auto names = QueryTable(SqlText(sql));
    FNameList_All.clear();
    if (names->RowCount() == 0)
        return;
    FNameList_All.reserve(names->RowCount());
    const int title = names->FieldIndex(QStringLiteral("Title"));
    for (; !names->Eof(); names->Next()) {
        KeepLive();
        FNameList_All << names->FieldAsString(title);
    }
}

void TFrmMain::tmrPreviewTimer()
{
    RunTick([this] {
        FNameList_Preview.clear();
        if (FNameList_All.isEmpty() || FAllNum == FHadNum) {
            tmrPreview->stop();
            return;
        }
        if (FNameList_All.size() < FCurNum)
            FCurNum = static_cast<int>(FNameList_All.size());
        FNameList_Preview = PickNames(FNameList_All, FCurNum, FRandom, [this] { KeepLive(); });
        lblLucky->setText(PreviewText(FNameList_Preview));
        PlaceLuckyForNames();
    });
}

void TFrmMain::PlaceLuckyForNames()
{
    lblLucky->move(CentredLeft(width(), lblLucky->width()),
                   LuckyTop(height(), lblSubTitle->y(), lblSubTitle->height(), lblLucky->height()));
}

void TFrmMain::CentreLucky()
{
    lblLucky->move(CentredLeft(width(), lblLucky->width()), CentredLeft(height(), lblLucky->height()));
}

bool TFrmMain::RecordWinner(const QString &name)
{
    return ExecuteSQL(SqlText({QStringLiteral(" update tb_Name "), QStringLiteral(" set PrizeID = ") + FPrizeID,
                               QStringLiteral(" where Title =") + QuotedStr(name)}));
}
