#pragma once
// The draw screen: the full-screen window the audience watches. Space drives the draw through its
// states, the right-click menu carries every command, and four cues accompany it.
//
// The class is one unit with several rooms: MainFrm.cpp (creation, shell and menu), MainFrmDraw.cpp
// (planning, transitions, ticks, recording), MainFrmBoard.cpp (results board), MainFrmLayout.cpp
// (layout from the settings), MainFrmScreens.cpp (screens and the clicker) and MainFrmCues.cpp (cues).

#include "core/draw/DrawSession.h"
#include "core/settings/SettingKeys.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>

class QAction;
class QMenu;
class QScreen;
class QTimer;
class TCuePlayer;
class TDrawImage;
class TDrawLabel;
class TPhoneServer;
class TSignInCodeView;

class TFrmMain : public QWidget {
    Q_OBJECT
public:
    // The draw states, in their documented order; the session holds the state.
    using TStatus = TDrawSession::TStatus;
    using enum TDrawSession::TStatus;

    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    // Applies the display settings of the settings file (also called by the settings dialog).
    void InitSetting();

    // The colour a text of the screen is shown in, by its colour key ("MainTitleFontColor",
    // "SubTitleFontColor", "LuckyFontColor"); an invalid colour for any other key.
    QColor ShownColor(const QString &colorKey) const;

    // Menu commands and handlers, public so the program's tests can drive them as the operator does.
    void NOpenPrizeTaskClick();
    void NShowLuckyNameClick();
    void NReturnBackClick();
    void NPrizeAgainClick();
    void NCloseAllClick();
    void ToggleFullScreen();
    void tmrPreviewTimer();
    void tmrLuckyTimer();
    // The next page of a stop's winners (too many for one screen), the first again after the last.
    void tmrPageTimer();
    // Winners were voided, absent people restored or a backup put back: a plan waiting for Space (or the
    // end of the drawing) is made again, so the status line and the next draw follow the database.
    void ReplanAfterChange();
    // "选择奖项…": the operator picks a prize with places left, planned next; the order goes on after it.
    void NChoosePrizeClick();

    TStatus CurStatus() const { return FSession->CurStatus(); }
    QString Dir() const { return FDir; }
    QString PrizeID() const { return FSession->PrizeID(); }
    int CurNum() const { return FSession->CurNum(); }
    bool NotAllowRepeat() const { return FSession->NotAllowRepeat(); }
    const QStringList &NameListAll() const { return FSession->NameListAll(); }
    bool PoolIsStale() const { return FSession->PoolIsStale(); }
    const QStringList &NameListPreview() const { return FSession->NameListPreview(); }
    // The draw screen's layout grows with a screen taller than 1080 lines (when the setting allows):
    // the factor for a screen of that height.
    static double ScreenScaleFor(int screenHeight, bool scaleWithScreen);
    double ScreenScale() const { return FScreenScale; }
    // Where the rolling names may lie: between the titles and the status strip.
    QRect NameArea() const;
    // How many names a draw can show whole on this screen (the prize editor warns beyond).
    int NamesShownWhole() const;
    // Tests fix the picks.
    void SetRandomSeed(uint64_t seed) { FSession->SetRandomSeed(seed); }
    // Phones in the hall: the server (none while it is off) and the sign-in code's screen.
    TPhoneServer *PhoneServer() const { return FPhoneServer; }
    void NSignInCodeClick();
    // The remote control's code of this start of the program, with the pages' addresses.
    void NRemoteCodeClick();

Q_SIGNALS:
    // The menu's commands that other windows answer; the program entry connects them.
    void prizeWindowRequested();
    void nameWindowRequested();
    void settingsWindowRequested();
    void winnersExportRequested();
    void voidWinnersRequested();
    void recordWindowRequested();
    void backupWindowRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Elements, named as documented; tests find them by that objectName.
    TDrawImage *imgBg;
    TDrawImage *imgBottom;
    TDrawLabel *lblLucky;
    TDrawLabel *lblMainTitle;
    TDrawLabel *lblSubTitle;
    TDrawLabel *lblPrizeTitle;
    TDrawImage *imgPrizePic;
    TDrawLabel *lblCurrentPrize;
    TDrawLabel *lblTime;
    TDrawLabel *lblTips;
    TDrawLabel *lblProof; // the draw's commitment while names roll, and its seed after the stop
    TDrawLabel *lblRule;  // who may win the planned prize, while it has a rule
    TCuePlayer *MediaPlayer1;
    QMenu *pmMain;
    QAction *NPrize, *NName, *NOpenPrizeTask, *N11, *NShowLuckyName, *NReturnBack, *NExportLucky, *NPrizeAgain, *N7,
        *NFullWindow, *NSetting, *N12, *mniHome, *mniTaobao, *mniCreateShortcut, *mniN3, *NCloseAll;
    QAction *N13, *NVoidWinners, *NDrawRecord, *NRestoreBackup; // the evening's safety net
    QAction *NSignInCode, *NRemoteCode;                         // phones in the hall
    QAction *NChoosePrize;                                      // any prize next
    TSignInCodeView *pnlSignInCode = nullptr;
    QTimer *tmrPreview;
    QTimer *tmrLucky;
    QTimer *tmrTime;
    QTimer *tmrClearMemory;
    QTimer *tmrPage; // pages of a stop's winners

    // Shell (MainFrm.cpp)
    void FormCreate();
    void CreateElements();
    void CreateMenu();
    void FormShow();
    void FormKeyDown(int key);
    void PlaceElements();
    // The draw's code under the titles ("校验码 3fa2…9c1d", with the seed after the stop).
    void ShowProof();
    void PlaceProof();
    // The planned prize's rule under the titles (hidden without one), fitted to the screen's width.
    void ShowRule();
    void FitRule();
    QString FRuleText; // the rule in full; the label may show it shortened
    void EnterFullScreen();
    void LeaveFullScreen();
    void tmrTimeTimer();
    void tmrClearMemoryTimer();
    // Runs a handler that may change the draw: one at a time, in arrival order, errors shown. A handler
    // that arrives while another runs (from a loop that keeps the window live, say) waits for it.
    void RunSerialized(const std::function<void()> &work);
    // A timer tick: skipped while a handler runs, since the next tick comes soon anyway.
    void RunTick(const std::function<void()> &work);
    void RunPending();
    // Lets the window process pending messages, at most once every few milliseconds.
    void KeepLive();

    // Draw (MainFrmDraw.cpp)
    void SpacePressed();
    void StartTransition();
    void StopTransition();
    void ResultsAgain();
    // Plans the next prize (the chosen one when given) and shows it.
    bool PrepareNextPrize(qint64 chosenPrizeId = 0);
    void PrepareNextPrizeOrOffer();
    void ShowPrizeInfo();
    void CentreLucky();
    void PlaceLuckyForNames();
    // Design pixels on this screen: the documented size, times the screen's factor.
    int Z(int designPixels) const;
    // The smallest line of names still read from the back of the hall, on this screen.
    int MinNameLine() const;
    // The factor from the screen and the setting; the fixed elements' fonts and sizes follow it.
    void ApplyScreenScale();

    // Screens (MainFrmScreens.cpp)
    QScreen *ChosenScreen() const;
    // To the chosen screen, full screen or maximised as it is; `evenIfThere` fills the screen it is on
    // anew (after a screen was unplugged). The layout for that screen is InitSetting's.
    void MoveToChosenScreen(bool evenIfThere = false);
    void WatchScreens();
    // DrawScreenLast after the operator moved the draw screen to another screen; the program's own
    // placing and the platform's move off an unplugged screen leave it as it is.
    void RememberScreen();
    bool FPlacingScreen = false;
    QPointer<QScreen> FScreenSeen; // the screen the draw screen was on before the last change
    // With the clicker setting on, the keys a presentation clicker sends for "next" act as Space.
    int PresenterKeyToSpace(int key) const;
    bool FPresenterKeys = false;
    // The rolling names: as documented while they fit between the titles and the status strip, else
    // in columns and smaller, so every name of the draw is on the screen.
    void ShowNames(const QStringList &names);
    // The layout of the names last shown, and how many of them it holds.
    TNameLayout FNamesLayout;
    int FNamesGap = 0;
    int FNamesShown = 0;
    void CentreInNameArea();
    // A stop's winners that did not all fit are shown in pages of what fits, each for a few seconds or
    // until Space or → asks for the next, so every recorded name has been on the screen before the next
    // draw can start.
    void StartWinnersPages(const QStringList &winners);
    void ShowWinnersPage(int page);
    // True when a page not yet seen was shown (the key was used for it).
    bool NextUnseenWinnersPage();
    void StopWinnersPages();
    int WinnersPageCount() const;
    QStringList FPagedWinners;
    int FPage = 0;
    int FPagesSeen = 0;

    // Board (MainFrmBoard.cpp)
    void ShowResults();
    // The board's text from the database, placed where the scroll is.
    void FillBoard();
    void lblLuckyMouseUp();
    void lblLuckyMouseLeave();

    // Layout (MainFrmLayout.cpp)
    QColor SettingColor(TDisplayKeyId id, const QString &stored, QStringList &problems) const;
    void ApplyTitle(TDrawLabel *label, const QString &text, const QString &family, int points,
                    const QColor &color) const;

    // Phones (MainFrmPhones.cpp)
    // Starts, moves or stops the server as the settings say; the draw's sign-in rule with it.
    void ApplyPhoneSettings();
    void PhoneServerFailed(const QString &why);
    void PhoneSignedIn(qint64 nameId, int signedInCount, int participants);
    void HideSignInCode();
    // A Space from the remote: what the key does, when the key would reach the draw screen.
    void RemoteSpace(quint64 request);
    // The status line for the results page; the server reads the winners itself.
    void PublishPhoneState();
    // The sign-in screen's count read again (after the list or the sign-ins changed elsewhere).
    void ShowSignInCounts();
    // What the phones show as the state of the draw: the status line, or that every prize is drawn.
    QString PhoneStateText() const;
    QStringList FLastRecorded; // the names the last stop recorded, until the next start
    TPhoneServer *FPhoneServer = nullptr;
    QString FPhoneListen;      // "address:port" the server was started for
    QString FPhoneFailureTold; // the failure last told, so it is told once

    // Cues (MainFrmCues.cpp)
    QString CuePath(const char *fileName) const;
    void PlayCue(const char *fileName);
    void PreloadCues();
    void PlayStartupCue();
    void PlayRollingCue();
    void PlayStopCue();
    void PlayResultsCue();
    void MediaPlayer1Notify();

    // The draw's state, plan, pool and records; this window shows what it says.
    TDrawSession *FSession;
    QString FDir;

    // Settings last applied
    QString FBackgroundPic;
    QString FMainTitle, FMainTitleFont, FMainTitleFontColor;
    int FMainTitleTop = 0, FMainTitleBottom = 0, FMainTitleLeft = 0, FMainTitleRight = 0, FMainTitleFontSize = 35;
    QString FSubTitle, FSubTitleFont, FSubTitleFontColor;
    int FSubTitleTop = 0, FSubTitleBottom = 0, FSubTitleLeft = 0, FSubTitleRight = 0, FSubTitleFontSize = 25;
    QString FLuckyFont, FLuckyFontColor;
    int FLuckyFontSize = 35;

    // Shell
    bool FShown = false;
    QSet<QString> FCuesReported;     // cue files whose failure was reported already
    QSet<QString> FSettingsReported; // settings problems reported already

    // Serialization of draw handlers
    int FBusy = 0;
    std::deque<std::function<void()>> FPending;
    QElapsedTimer FLive;
    double FScreenScale = 1.0;
    qint64 FLastLive = -1000; // the first call always lets messages through
};
