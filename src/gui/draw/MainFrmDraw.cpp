// The draw: Space by state, planning the next prize, the start and stop transitions, the ticks of the
// rolling names and the recording of the winners.

#include "gui/draw/MainFrm.h"

#include "core/common/DataFolder.h"
#include "core/settings/IniHelper.h"
#include "core/settings/SettingKeys.h"
#include "gui/draw/CuePlayer.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/DrawWidgets.h"

#include <QAction>
#include <QFileInfo>
#include <QTimer>

namespace {

const QString PressSpaceText = QStringLiteral("请按空格键开始抽奖");

} // namespace

void TFrmMain::SpacePressed()
{
    switch (FSession->CurStatus()) {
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
    FSession->BeginDraw();
    // No name of an earlier draw stays on screen under this draw's status line, even for a stop that
    // comes before the first tick.
    lblLucky->setText(QString());
    PlayRollingCue();
    FSession->LoadCandidatePool([this] { KeepLive(); });
    tmrPreview->start();
    ShowPrizeInfo();
}

void TFrmMain::StopTransition()
{
    FSession->SetStatus(GamePause);
    PlayStopCue();
    tmrPreview->stop();
    if (QString why; !FSession->RecordStop(&why))
        ShowError(why);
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
        FSession->SetStatus(GameStart);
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
        if (!BackedUpBeforeClearing())
            return;
        tmrLucky->stop();
        tmrPreview->stop();
        // The board and any draw are left for good: nothing may resume the scroll while the box below is
        // up, and no name of an abandoned tick may be recorded.
        FSession->SetStatus(ExeRun);
        lblLucky->setText(PressSpaceText);
        CentreLucky();
        FSession->ClearWinners(); // a failure is shown by the database layer; the restart goes on
        ShowInfo(QStringLiteral("已经清空全部中奖记录，请重新抽奖！"));
        PrepareNextPrizeOrOffer();
        lblCurrentPrize->show();
    });
}

void TFrmMain::ReplanAfterChange()
{
    RunSerialized([this] {
        if (CurStatus() == GamePause || CurStatus() == GameOver)
            PrepareNextPrize();
    });
}

void TFrmMain::PrepareNextPrizeOrOffer()
{
    if (PrepareNextPrize())
        return;
    if (ShowConfirm(QStringLiteral("已经抽奖完毕，是否显示所有抽奖结果？"))) {
        FSession->SetStatus(ShowLucky);
        ShowResults();
    }
}

bool TFrmMain::PrepareNextPrize()
{
    if (!FSession->PrepareNextPrize()) {
        lblPrizeTitle->setText(QString());
        imgPrizePic->clearPicture();
        return false;
    }
    lblCurrentPrize->setText(FSession->StatusText());
    lblCurrentPrize->move(CentredLeft(width(), lblCurrentPrize->width()), lblCurrentPrize->y());
    lblMainTitle->show();
    lblSubTitle->show();
    lblCurrentPrize->show();
    return true;
}

void TFrmMain::ShowPrizeInfo()
{
    if (ReadIniBool(IniSettings::MainSection(), QString::fromLatin1(KeyHidePrizeNameAndPic), HidePrizeNameAndPicDefault,
                    IniSettings::File())) {
        lblPrizeTitle->hide();
        imgPrizePic->hide();
        return;
    }
    lblPrizeTitle->show();
    imgPrizePic->show();
    lblPrizeTitle->setText(PrizeInfoText(FSession->Title(), FSession->PrizeTitle()));
    const QString path = FDir + QString::fromUtf8(DataFolder::PrizePicDir) + FSession->PrizePicName();
    if (QFileInfo(path).isFile()) {
        imgPrizePic->setPicture(LoadPicture(path));
        imgPrizePic->move(imgPrizePic->x(), lblPrizeTitle->y() + lblPrizeTitle->height() + 5);
    } else {
        imgPrizePic->clearPicture();
    }
}

void TFrmMain::tmrPreviewTimer()
{
    RunTick([this] {
        if (!FSession->Tick([this] { KeepLive(); })) {
            tmrPreview->stop();
            if (FSession->NameListAll().isEmpty()) {
                // Nobody left to draw: the stop records nothing and plans the same prize again; say why.
                lblLucky->setText(QStringLiteral("没有可以抽取的人员了"));
                CentreLucky();
            }
            return;
        }
        lblLucky->setText(PreviewText(FSession->NameListPreview()));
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
