// The draw: Space by state, planning the next prize, the start and stop transitions, the ticks of the
// rolling names and the recording of the winners.

#include "gui/draw/MainFrm.h"

#include "core/common/DataFolder.h"
#include "core/data/PrizeRule.h"
#include "core/data/SqliteHelper.h"
#include "core/draw/DrawLogic.h"
#include "core/draw/DrawProof.h"
#include "core/settings/IniHelper.h"
#include "core/settings/SettingKeys.h"
#include "gui/draw/CuePlayer.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/DrawWidgets.h"
#include "gui/widgets/FormHelper.h"

#include <QAction>
#include <QFileInfo>
#include <QTimer>

namespace {

const QString PressSpaceText = QStringLiteral("请按空格键开始抽奖");

} // namespace

void TFrmMain::SpacePressed()
{
    // Every winner of the last stop is seen before the next draw starts.
    if ((CurStatus() == GamePause || CurStatus() == GameOver) && NextUnseenWinnersPage())
        return;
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
    StopWinnersPages();
    FLastRecorded.clear();
    lblCurrentPrize->setText(RunningStatusText(lblCurrentPrize->text()));
    FSession->BeginDraw();
    // No name of an earlier draw stays on screen under this draw's status line, even for a stop that
    // comes before the first tick.
    lblLucky->setText(QString());
    PlayRollingCue();
    FSession->LoadCandidatePool([this] { KeepLive(); });
    ShowRule();  // as the pool was read under it
    ShowProof(); // the commitment, before any name is picked
    tmrPreview->start();
    ShowPrizeInfo();
}

void TFrmMain::StopTransition()
{
    FSession->SetStatus(GamePause);
    PlayStopCue();
    tmrPreview->stop();
    const QStringList winners = FSession->NameListPreview();
    QString why;
    const bool recorded = FSession->RecordStop(&why);
    if (!why.isEmpty())
        ShowError(why); // refused, or kept without its line in the record (said once)
    if (recorded) {
        FLastRecorded = winners;
        ShowProof(); // the seed beside the commitment: the draw can be checked now
        if (FNamesShown < winners.size())
            StartWinnersPages(winners);
    }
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
        StopWinnersPages();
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
        StopWinnersPages();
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
    ShowSignInCounts();
    RunSerialized([this] {
        const TStatus status = CurStatus();
        if (status != GamePause && status != GameOver && status != ShowLucky)
            return;
        // Names on the screen may be voided or replaced now: they leave it.
        StopWinnersPages();
        if (PrepareNextPrize()) {
            // A place is open again: the board or the end gives way to the prize it belongs to.
            if (status == ShowLucky) {
                tmrLucky->stop();
                MediaPlayer1->Stop();
                NReturnBack->setEnabled(false);
            }
            lblLucky->setText(PressSpaceText);
            CentreLucky();
        } else if (status == ShowLucky) {
            FSession->SetStatus(ShowLucky);
            FillBoard(); // the board as the database has it now, scrolling on
        } else {
            lblLucky->setText(PressSpaceText);
            CentreLucky();
        }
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

bool TFrmMain::PrepareNextPrize(qint64 chosenPrizeId)
{
    if (!(chosenPrizeId > 0 ? FSession->PlanChosenPrize(chosenPrizeId) : FSession->PrepareNextPrize())) {
        lblPrizeTitle->setText(QString());
        imgPrizePic->clearPicture();
        ShowRule();
        return false;
    }
    lblCurrentPrize->setText(FSession->StatusText());
    lblCurrentPrize->move(CentredLeft(width(), lblCurrentPrize->width()), lblCurrentPrize->y());
    lblMainTitle->show();
    lblSubTitle->show();
    lblCurrentPrize->show();
    ShowRule();
    return true;
}

void TFrmMain::NChoosePrizeClick()
{
    RunSerialized([this] {
        if (RefusedWhileRolling())
            return;
        const std::vector<TPrizeChoice> prizes = FSession->PrizesWithPlacesLeft();
        if (prizes.empty()) {
            ShowInfo(QStringLiteral("所有奖项都已抽取完毕。"));
            return;
        }
        QStringList items;
        int current = 0;
        for (const TPrizeChoice &p : prizes) {
            if (QString::number(p.id) == FSession->PrizeID())
                current = int(items.size());
            items << QStringLiteral("%1（还剩 %2 名）").arg(p.title).arg(p.placesLeft);
        }
        if (!AskItem(QStringLiteral("选择奖项"), QStringLiteral("下一轮抽取的奖项："), items, current))
            return;
        const TStatus status = CurStatus();
        StopWinnersPages();
        if (status == ShowLucky) {
            tmrLucky->stop();
            MediaPlayer1->Stop();
            NReturnBack->setEnabled(false);
        }
        if (!PrepareNextPrize(prizes[size_t(current)].id))
            return;
        lblLucky->setText(PressSpaceText);
        CentreLucky();
    });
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
                lblLucky->setText(FSession->Rule().Narrows() ? QStringLiteral("本奖项的抽取范围内没有可以抽取的人员了")
                                                             : QStringLiteral("没有可以抽取的人员了"));
                CentreLucky();
            }
            return;
        }
        ShowNames(FSession->NameListPreview());
    });
}

namespace {

// The smallest line of names still read from the back of a hall, at 1080 screen lines.
constexpr int MinNameLineHeight = 24;

} // namespace

int TFrmMain::MinNameLine() const
{
    return MinNameLineHeight * std::max(height(), 1080) / 1080;
}

void TFrmMain::ShowProof()
{
    if (FSession->CommitmentValue().isEmpty()) {
        lblProof->hide();
        return;
    }
    lblProof->setText(DrawProof::CodeText(FSession->CommitmentValue(), FSession->RevealedSeed()));
    lblProof->show();
    PlaceProof();
}

void TFrmMain::PlaceProof()
{
    // Centred under the titles (and the rule), above the names, and on the screen whatever the titles'
    // margins.
    int top = std::max(lblMainTitle->geometry().bottom(), lblSubTitle->geometry().bottom()) + 1 + Z(4);
    if (!lblRule->isHidden()) {
        lblRule->move(std::max(0, CentredLeft(width(), lblRule->width())),
                      std::max(0, std::min(top, imgBottom->y() - lblRule->height())));
        top = lblRule->geometry().bottom() + 1 + Z(2);
    }
    const int bottom = imgBottom->y() - lblProof->height();
    lblProof->move(std::max(0, CentredLeft(width(), lblProof->width())), std::max(0, std::min(top, bottom)));
}

void TFrmMain::ShowRule()
{
    const TStatus status = CurStatus();
    FRuleText = status == GamePause || status == GameStart ? RuleScreenText(FSession->Rule()) : QString();
    lblRule->setAccessibleDescription(FRuleText);
    FitRule();
}

void TFrmMain::FitRule()
{
    if (FRuleText.isEmpty()) {
        lblRule->hide();
        lblRule->setText(QString());
        PlaceProof();
        return;
    }
    // At most two lines across the screen: a longer list of groups is shortened at its end ("…"), and
    // the full rule stays in the label's accessible description.
    const QFontMetrics fm(lblRule->textFont());
    int wrap = width() - 2 * Z(10);
    // Where the prize information at the right edge starts as high as the rule's lines reach (a small
    // screen), the rule keeps to its left, centred as it is.
    const int top = std::max(lblMainTitle->geometry().bottom(), lblSubTitle->geometry().bottom()) + 1 + Z(4);
    if (lblPrizeTitle->y() < top + 2 * fm.height() + Z(2))
        wrap = std::min(wrap, 2 * (lblPrizeTitle->x() - Z(10)) - width());
    wrap = std::max(wrap, 4 * fm.height());
    lblRule->setWrapWidth(wrap, false);
    QString shown = FRuleText;
    for (int room = 2 * wrap - 2 * fm.height(); room > 0; room -= fm.height()) {
        lblRule->setText(shown);
        if (lblRule->lines().size() <= 2)
            break;
        shown = fm.elidedText(FRuleText, Qt::ElideRight, room);
    }
    lblRule->show();
    PlaceProof();
}

QRect TFrmMain::NameArea() const
{
    int top = std::max(lblMainTitle->geometry().bottom(), lblSubTitle->geometry().bottom()) + 1;
    if (!lblProof->isHidden())
        top = std::max(top, lblProof->geometry().bottom() + 1);
    if (!lblRule->isHidden())
        top = std::max(top, lblRule->geometry().bottom() + 1);
    const int margin = D(10);
    int right = width() - 1 - margin;
    // The prize information at the right edge stays readable: names keep to its left.
    if (!lblPrizeTitle->isHidden() && !lblPrizeTitle->text().isEmpty())
        right = std::min(right, lblPrizeTitle->x() - margin);
    return QRect(QPoint(margin, top), QPoint(right, imgBottom->y() - 1));
}

void TFrmMain::ShowNames(const QStringList &names)
{
    const QRect area = NameArea();
    const QFontMetrics fm(lblLucky->textFont());
    FNamesShown = int(names.size());
    // The documented look while the names fit (a taller list cannot: no need to lay it out first).
    if (names.size() * fm.height() <= area.height()) {
        lblLucky->setText(PreviewText(names));
        PlaceLuckyForNames();
        if (area.contains(lblLucky->geometry()))
            return;
    }
    int widest = 0;
    for (const QString &name : names)
        widest = std::max(widest, fm.horizontalAdvance(name));
    const int gap = fm.height();
    TNameLayout layout =
        FitNames(int(names.size()), widest, fm.height(), gap, area.width(), area.height(), MinNameLine());
    // Font sizes are not exactly proportional: shrink a little more until the measured label fits.
    for (int attempt = 0; attempt < 6; ++attempt) {
        QStringList lines = names.mid(0, layout.shown);
        if (layout.shown < names.size())
            lines << MoreNamesText(int(names.size()));
        lblLucky->setColumnText(lines, layout.columns, layout.scale, int(gap * layout.scale));
        if (lblLucky->width() <= area.width() && lblLucky->height() <= area.height())
            break;
        layout.scale *= 0.95;
        if (lblLucky->height() > area.height() && layout.shown < names.size())
            layout.shown = std::max(0, layout.shown - layout.columns); // one row less at the smallest size
    }
    FNamesLayout = layout;
    FNamesGap = int(gap * layout.scale);
    FNamesShown = layout.shown;
    CentreInNameArea();
}

void TFrmMain::CentreInNameArea()
{
    const QRect area = NameArea();
    lblLucky->move(area.left() + (area.width() - lblLucky->width()) / 2,
                   area.top() + std::max(0, (area.height() - lblLucky->height()) / 2));
}

int TFrmMain::WinnersPageCount() const
{
    return FNamesShown > 0 ? int((FPagedWinners.size() + FNamesShown - 1) / FNamesShown) : 0;
}

void TFrmMain::StartWinnersPages(const QStringList &winners)
{
    if (FNamesShown <= 0)
        return;
    FPagedWinners = winners;
    FPagesSeen = 0;
    ShowWinnersPage(0);
    tmrPage->start();
}

void TFrmMain::ShowWinnersPage(int page)
{
    FPage = page;
    FPagesSeen = std::max(FPagesSeen, page + 1);
    QStringList lines = FPagedWinners.mid(qsizetype(page) * FNamesShown, FNamesShown);
    lines << WinnersPageText(page + 1, WinnersPageCount(), int(FPagedWinners.size()));
    // The page line may be wider than the names: a little smaller until the page fits.
    const QRect area = NameArea();
    for (double scale = FNamesLayout.scale, gap = FNamesGap; scale > 0.05; scale *= 0.95, gap *= 0.95) {
        lblLucky->setColumnText(lines, FNamesLayout.columns, scale, int(gap));
        if (lblLucky->width() <= area.width() && lblLucky->height() <= area.height())
            break;
    }
    CentreInNameArea();
    tmrPage->start(); // a page asked for with a key gets its full time too
}

bool TFrmMain::NextUnseenWinnersPage()
{
    if (FPagedWinners.isEmpty() || FPagesSeen >= WinnersPageCount())
        return false;
    ShowWinnersPage(FPagesSeen);
    return true;
}

void TFrmMain::StopWinnersPages()
{
    tmrPage->stop();
    FPagedWinners.clear();
    FPage = 0;
    FPagesSeen = 0;
}

void TFrmMain::tmrPageTimer()
{
    RunTick([this] {
        if (!FPagedWinners.isEmpty())
            ShowWinnersPage((FPage + 1) % WinnersPageCount());
    });
}

int TFrmMain::NamesShownWhole() const
{
    const QFontMetrics fm(lblLucky->textFont());
    int widest = fm.horizontalAdvance(QStringLiteral("测试姓名"));
    if (const auto longest =
            QueryTable(QStringLiteral("select Title from tb_Name order by length(Title) desc limit 1"));
        !longest->Eof())
        widest = std::max(widest, fm.horizontalAdvance(longest->FieldAsString(0)));
    const QRect area = NameArea();
    return ::NamesShownWhole(widest, fm.height(), fm.height(), area.width(), area.height(), MinNameLine());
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
