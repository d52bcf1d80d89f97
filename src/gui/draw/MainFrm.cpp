// The draw screen's shell: creation, the full-screen switch, the menu, clock, memory trim and exit.

#include "gui/draw/MainFrm.h"

#include "core/common/DataFolder.h"
#include "gui/draw/CuePlayer.h"
#include "gui/draw/SignInCodeView.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/ClearMemoryHelper.h"
#include "gui/widgets/DrawWidgets.h"
#include "gui/widgets/FormHelper.h"
#include "gui/widgets/ShellHelper.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QProxyStyle>
#include <QScreen>
#include <QTime>
#include <QTimer>

namespace {

// The maker's pages, opened from the menu.
const QString HomePageUrl = QStringLiteral("https://luckydraw.example.com/");
const QString ShopPageUrl = QStringLiteral("https://shop.luckydraw.example.com/");

// The full-screen entry's caption doubles as the window's state: ToggleFullScreen compares it with
// EnterFullScreenCaption to decide which way to switch.
const QString EnterFullScreenCaption = QStringLiteral("进入全屏显示(&ESC)");
const QString LeaveFullScreenCaption = QStringLiteral("退出全屏显示(&ESC)");

// The menu shows its icons at 28 × 28.
class TMenuStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_SmallIconSize)
            return 28;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    // Typing the start of an entry's text selects it: a long menu is quicker from the keyboard, and a
    // script driving the program finds an entry by what it says.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Menu_KeyboardSearch)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

// All creation runs in FormCreate; settings and cues wait until the window is first shown.
TFrmMain::TFrmMain(QWidget *parent) : QWidget(parent)
{
    FormCreate();
}

TFrmMain::~TFrmMain() = default;

void TFrmMain::FormCreate()
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(SoftName);
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.png")));
    setFocusPolicy(Qt::StrongFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0, 0));
    setPalette(pal);
    setAutoFillBackground(true);
    FSession = new TDrawSession(this);
    // The handler touches the results entry only on GameOver and GamePause, enabling it on
    // GameOver and disabling it on GamePause; every other status leaves the menu as it is.
    FSession->SetCatchUp(true); // a changed pool is read while the screen waits, not on Space
    // The menu follows the state: the results can be shown once every prize is drawn.
    connect(FSession, &TDrawSession::statusChanged, this, [this](TStatus status) {
        if (status == GameOver || status == GamePause)
            NShowLuckyName->setEnabled(status == GameOver);
    });
    FDir = DataFolder::ProgramDir();
    // FLive measures the time that KeepLive uses to space out its event processing.
    FLive.start();

    CreateElements();
    CreateMenu();
    // The status is set only once the elements and the menu exist, since the session's handlers
    // may reach them.
    FSession->SetStatus(ExeRun);
    // The window starts full screen, so the entry offers to leave it.
    NFullWindow->setText(LeaveFullScreenCaption);
    // Without a chosen screen the window stays on the screen it already has.
    if (QScreen *chosen = ChosenScreen())
        setScreen(chosen);
    // The window is not yet visible here, so EnterFullScreen only sets the flags and the geometry;
    // the window fills the screen when it is first shown.
    EnterFullScreen();
}

void TFrmMain::CreateElements()
{
    imgBg = new TDrawImage(QStringLiteral("imgBg"), this);
    imgBg->setPicture(QPixmap(QStringLiteral(":/images/background.jpg")));
    imgBottom = new TDrawImage(QStringLiteral("imgBottom"), this);
    imgBottom->setPicture(QPixmap(QStringLiteral(":/images/bottom.jpg")));

    lblMainTitle = new TDrawLabel(QStringLiteral("lblMainTitle"), this);
    lblSubTitle = new TDrawLabel(QStringLiteral("lblSubTitle"), this);
    lblLucky = new TDrawLabel(QStringLiteral("lblLucky"), this);
    lblLucky->hide();            // until the settings are applied
    lblLucky->setOutlined(true); // the lower rows of a large draw fall on the gold of the built-in picture

    lblPrizeTitle = new TDrawLabel(QStringLiteral("lblPrizeTitle"), this);
    lblPrizeTitle->setTextColor(QColor(0xFF, 0xFF, 0x00));
    imgPrizePic = new TDrawImage(QStringLiteral("imgPrizePic"), this);

    lblCurrentPrize = new TDrawLabel(QStringLiteral("lblCurrentPrize"), this);
    lblCurrentPrize->setTextColor(QColor(0xFF, 0xFF, 0x00));
    lblCurrentPrize->setText(QStringLiteral("请按空格键开始抽奖"));

    lblTime = new TDrawLabel(QStringLiteral("lblTime"), this);
    lblTime->setTextColor(QColor(0x80, 0x00, 0x00));
    lblTime->setText(QStringLiteral("00:00:00"));

    lblTips = new TDrawLabel(QStringLiteral("lblTips"), this);
    lblTips->setTextColor(QColor(0x80, 0x00, 0x00));
    lblTips->setText(QStringLiteral("所有功能尽在右键菜单中"));

    lblProof = new TDrawLabel(QStringLiteral("lblProof"), this);
    lblProof->setTextColor(QColor(0xFF, 0xFF, 0x00));
    lblProof->hide(); // until a draw commits
    lblRule = new TDrawLabel(QStringLiteral("lblRule"), this);
    lblRule->setTextColor(QColor(0xFF, 0xFF, 0x00));
    lblRule->hide(); // until a prize with a rule is planned
    // Scaling comes after every label and image exists, so that it covers them all.
    ApplyScreenScale();

    MediaPlayer1 = new TCuePlayer(this);
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    connect(MediaPlayer1, &TCuePlayer::endedNaturally, this, [this] { RunGuarded([this] { MediaPlayer1Notify(); }); });
    // The cues are preloaded as soon as the player exists, well before the first Space.
    PreloadCues();

    // Each timer is parented to the window, so it is deleted with it; intervals are in
    // milliseconds.
    auto makeTimer = [this](const char *name, int interval, bool active) {
        auto *t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(interval);
        if (active)
            t->start();
        return t;
    };
    // Only tmrTime and tmrClearMemory run from the start; the preview, lucky and page timers stay
    // idle until started by other operations.
    tmrPreview = makeTimer("tmrPreview", 100, false);
    tmrLucky = makeTimer("tmrLucky", 20, false);
    tmrTime = makeTimer("tmrTime", 1000, true);
    tmrClearMemory = makeTimer("tmrClearMemory", 5000, true);
    tmrPage = makeTimer("tmrPage", 4000, false);
    connect(tmrPage, &QTimer::timeout, this, &TFrmMain::tmrPageTimer);
    connect(tmrPreview, &QTimer::timeout, this, &TFrmMain::tmrPreviewTimer);
    connect(tmrLucky, &QTimer::timeout, this, &TFrmMain::tmrLuckyTimer);
    connect(tmrTime, &QTimer::timeout, this, &TFrmMain::tmrTimeTimer);
    connect(tmrClearMemory, &QTimer::timeout, this, &TFrmMain::tmrClearMemoryTimer);

    // Double-clicking the background, the prize picture, the names or either title switches full
    // screen, just like Esc.
    for (TDrawImage *img : {imgBg, imgPrizePic})
        connect(img, &TDrawImage::doubleClicked, this, &TFrmMain::ToggleFullScreen);
    for (TDrawLabel *lbl : {lblLucky, lblMainTitle, lblSubTitle})
        connect(lbl, &TDrawLabel::doubleClicked, this, &TFrmMain::ToggleFullScreen);
    connect(lblLucky, &TDrawLabel::mouseReleased, this, &TFrmMain::lblLuckyMouseUp);
    connect(lblLucky, &TDrawLabel::mouseLeft, this, &TFrmMain::lblLuckyMouseLeave);
}

void TFrmMain::CreateMenu()
{
    pmMain = new QMenu(this);
    pmMain->setObjectName(QStringLiteral("pmMain"));
    // QWidget::setStyle does not take ownership, so the style is parented to the menu and is
    // deleted with it.
    auto *style = new TMenuStyle;
    style->setParent(pmMain);
    pmMain->setStyle(style);
    QFont menuFont = pmMain->font();
    menuFont.setPointSize(11);
    pmMain->setFont(menuFont);

    // Each entry gets an object name and, if a resource of the same name exists under
    // :/icons/menu/, its icon; an entry without a picture simply has none.
    auto item = [this](const char *name, const QString &caption, std::function<void()> command) {
        QAction *a = pmMain->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        const QString icon = QStringLiteral(":/icons/menu/%1.png").arg(QString::fromLatin1(name));
        if (QFile::exists(icon))
            a->setIcon(QIcon(icon));
        connect(a, &QAction::triggered, this, [command = std::move(command)] { command(); });
        return a;
    };
    auto separator = [this](const char *name) {
        QAction *a = pmMain->addSeparator();
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    NPrize = item("NPrize", QStringLiteral("第一步：设置奖项"), [this] { Q_EMIT prizeWindowRequested(); });
    NName = item("NName", QStringLiteral("第二步：设置名单 "), [this] { Q_EMIT nameWindowRequested(); });
    NOpenPrizeTask = item("NOpenPrizeTask", QStringLiteral("第三步：开始抽奖"), [this] { NOpenPrizeTaskClick(); });
    N11 = separator("N11");
    NShowLuckyName = item("NShowLuckyName", QStringLiteral("显示中奖名单"), [this] { NShowLuckyNameClick(); });
    NReturnBack = item("NReturnBack", QStringLiteral("返回抽奖界面"), [this] { NReturnBackClick(); });
    // Returning to the draw makes sense only once the results are showing, so the entry starts
    // disabled.
    NReturnBack->setEnabled(false);
    NExportLucky = item("NExportLucky", QStringLiteral("导出中奖名单"), [this] { Q_EMIT winnersExportRequested(); });
    NPrizeAgain = item("NPrizeAgain", QStringLiteral("重新开始抽奖"), [this] { NPrizeAgainClick(); });
    N7 = separator("N7");
    NFullWindow = item("NFullWindow", LeaveFullScreenCaption, [this] { ToggleFullScreen(); });
    NSetting = item("NSetting", QStringLiteral("系统设置"), [this] { Q_EMIT settingsWindowRequested(); });
    // The program's own commands come after the documented ones, so those keep their places in the menu.
    N13 = separator("N13");
    NChoosePrize = item("NChoosePrize", QStringLiteral("选择奖项…"), [this] { NChoosePrizeClick(); });
    NVoidWinners = item("NVoidWinners", QStringLiteral("作废中奖者…"), [this] { Q_EMIT voidWinnersRequested(); });
    NDrawRecord = item("NDrawRecord", QStringLiteral("抽奖记录"), [this] { Q_EMIT recordWindowRequested(); });
    NRestoreBackup = item("NRestoreBackup", QStringLiteral("恢复备份…"), [this] { Q_EMIT backupWindowRequested(); });
    // These entries, like the shortcut entry, run inside RunGuarded; the others call their
    // handlers or emit their signals directly.
    NSignInCode =
        item("NSignInCode", QStringLiteral("显示签到二维码"), [this] { RunGuarded([this] { NSignInCodeClick(); }); });
    NRemoteCode =
        item("NRemoteCode", QStringLiteral("手机遥控口令"), [this] { RunGuarded([this] { NRemoteCodeClick(); }); });
    N12 = separator("N12");
    mniHome = item("mniHome", QStringLiteral("官方网站"), [] { OpenWithShell(HomePageUrl); });
    mniTaobao = item("mniTaobao", QStringLiteral("官方淘宝店"), [] { OpenWithShell(ShopPageUrl); });
    mniCreateShortcut =
        item("mniCreateShortcut", QStringLiteral("创建桌面快捷方式"), [] { RunGuarded(CreateDesktopShortcut); });
    mniN3 = separator("mniN3");
    NCloseAll = item("NCloseAll", QStringLiteral("退出程序"), [this] { NCloseAllClick(); });
}

// Only the three colour keys of the titles and of the names are known; any other key gives an
// invalid, default-constructed QColor.
QColor TFrmMain::ShownColor(const QString &colorKey) const
{
    if (colorKey == QLatin1String("MainTitleFontColor"))
        return lblMainTitle->textColor();
    if (colorKey == QLatin1String("SubTitleFontColor"))
        return lblSubTitle->textColor();
    if (colorKey == QLatin1String("LuckyFontColor"))
        return lblLucky->textColor();
    return {};
}

void TFrmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (FShown)
        return; // switching full screen shows the window again
    FShown = true;
    // The screens are watched from the first showing on, before the settings are applied.
    WatchScreens();
    RunGuarded([this] { FormShow(); });
}

void TFrmMain::FormShow()
{
    // The settings are applied before the start-up cue plays and before the shortcut is created.
    InitSetting();
    PlayStartupCue();
    CreateDesktopShortcut();
}

void TFrmMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    PlaceElements();
}

// The elements anchored to the window's edges follow its size; the centred ones are placed by the
// operations that change them.
void TFrmMain::PlaceElements()
{
    const int w = width(), h = height();
    imgBg->setGeometry(0, 0, w, h);
    // The background fills the window and is lowered so that it stays beneath every other element.
    imgBg->lower();
    imgBottom->setGeometry(0, h - Z(45), w, Z(45));
    // The prize title sits at the same fraction of the height at any size: for a window 1080 high,
    // 1080 × 168 / 699 gives y = 259.
    lblPrizeTitle->move(w - Z(1101 - 761), h * 168 / 699);
    // The picture is placed 5 pixels under the title's bottom edge, so the title has to be moved
    // first.
    imgPrizePic->move(w - Z(1101 - 761), lblPrizeTitle->y() + lblPrizeTitle->height() + 5);
    lblCurrentPrize->move(CentredLeft(w, lblCurrentPrize->width()), h - Z(34));
    lblTime->move(Z(8), h - Z(33));
    lblTips->move(w - Z(16) - lblTips->width(), h - Z(33));
    // When the sign-in panel exists it covers the whole window at every size.
    if (pnlSignInCode)
        pnlSignInCode->setGeometry(0, 0, w, h);
    FitRule();
}

void TFrmMain::contextMenuEvent(QContextMenuEvent *event)
{
    // popup does not block, so the menu's commands run from the event loop once an entry is
    // chosen.
    pmMain->popup(event->globalPos());
}

void TFrmMain::keyPressEvent(QKeyEvent *event)
{
    FormKeyDown(event->key());
    QWidget::keyPressEvent(event); // the key is not consumed
}

void TFrmMain::FormKeyDown(int key)
{
    // The presenter key is mapped before any comparison, so it acts exactly like Space.
    key = PresenterKeyToSpace(key);
    if (key == Qt::Key_Escape && pnlSignInCode && pnlSignInCode->isVisible()) {
        HideSignInCode(); // the code goes first; the next Esc leaves full screen as ever
        return;
    }
    if (key == Qt::Key_Escape)
        ToggleFullScreen();
    if (key == Qt::Key_Space)
        RunSerialized([this] { SpacePressed(); });
    // The page index wraps around: with 3 pages, Right on the last page (index 2) goes back to
    // page 0.
    if (key == Qt::Key_Right && !FPagedWinners.isEmpty())
        RunSerialized([this] { ShowWinnersPage((FPage + 1) % WinnersPageCount()); });
}

void TFrmMain::ToggleFullScreen()
{
    if (NFullWindow->text() == EnterFullScreenCaption) {
        NFullWindow->setText(LeaveFullScreenCaption);
        EnterFullScreen();
    } else {
        NFullWindow->setText(EnterFullScreenCaption);
        LeaveFullScreen();
    }
    // The window is repainted after either switch.
    update();
}

// Frameless and above all others, with the screen's geometry set explicitly so the window also fills
// the screen where no window manager honours a full-screen request.
void TFrmMain::EnterFullScreen()
{
    const bool wasVisible = isVisible();
    // Setting the window flags hides a visible window, which is why the visibility is taken first
    // and the window is shown again afterwards.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    if (QScreen *s = screen())
        setGeometry(s->geometry());
    if (wasVisible)
        showFullScreen();
}

void TFrmMain::LeaveFullScreen()
{
    // The flags hide the window here too; showMaximized shows it again, within the screen's
    // available area.
    setWindowFlags(Qt::Window);
    if (QScreen *s = screen())
        setGeometry(s->availableGeometry());
    showMaximized();
}

void TFrmMain::tmrTimeTimer()
{
    lblTime->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
}

void TFrmMain::tmrClearMemoryTimer()
{
    ClearMemory();
}

void TFrmMain::NCloseAllClick()
{
    // Exit stops the cue and the draw's timer and trims memory before the event loop ends.
    MediaPlayer1->Stop();
    tmrLucky->stop();
    ClearMemory();
    QApplication::quit();
}

void TFrmMain::RunSerialized(const std::function<void()> &work)
{
    // While a piece of work is running, anything further, such as a key delivered by KeepLive's
    // event processing, is queued rather than nested inside it.
    if (FBusy > 0) {
        FPending.push_back(work);
        return;
    }
    ++FBusy;
    RunGuarded(work);
    --FBusy;
    RunPending();
}

// A tick that arrives while work is running is dropped, not queued; the timer's next tick comes
// anyway.
void TFrmMain::RunTick(const std::function<void()> &work)
{
    if (FBusy > 0)
        return;
    ++FBusy;
    RunGuarded(work);
    --FBusy;
    RunPending();
}

void TFrmMain::RunPending()
{
    // The queue is emptied in arrival order, and work queued by an item that is itself running
    // from the queue is taken by the same loop.
    while (FBusy == 0 && !FPending.empty()) {
        // The item is moved out before it is popped, so it still exists while it runs.
        const std::function<void()> next = std::move(FPending.front());
        FPending.pop_front();
        ++FBusy;
        RunGuarded(next);
        --FBusy;
    }
}

void TFrmMain::KeepLive()
{
    const qint64 now = FLive.elapsed();
    // At most one processing of events is done per 5 milliseconds: after one at 100 ms, a call at
    // 103 ms returns at once and a call at 105 ms processes again.
    if (now - FLastLive < 5)
        return;
    FLastLive = now;
    QCoreApplication::processEvents();
}
