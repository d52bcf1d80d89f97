// The draw screen's screen: the one chosen in the settings (or found automatically), kept in mind for
// the next start, and left for another when it is unplugged; and the presentation clicker's keys.

#include "gui/draw/MainFrm.h"

#include "core/settings/IniHelper.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/SettingLogic.h"
#include "gui/widgets/BaseHelper.h"

#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

QString Setting(const char *key)
{
    return ReadIniString(IniSettings::MainSection(), QString::fromLatin1(key), QString(), IniSettings::File());
}

} // namespace

QScreen *TFrmMain::ChosenScreen() const
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QStringList names;
    for (const QScreen *s : screens)
        names << s->name();
    const int at = DrawScreenIndex(names, int(screens.indexOf(QGuiApplication::primaryScreen())),
                                   Setting(KeyDrawScreen), Setting(KeyDrawScreenLast));
    return at >= 0 ? screens[at] : nullptr;
}

void TFrmMain::MoveToChosenScreen(bool evenIfThere)
{
    QScreen *target = ChosenScreen();
    if (!target || (target == screen() && !evenIfThere))
        return;
    const QScopedValueRollback placing(FPlacingScreen, true);
    setScreen(target);
    if (isFullScreen() || windowFlags().testFlag(Qt::FramelessWindowHint)) {
        setGeometry(target->geometry());
        if (isVisible())
            showFullScreen();
    } else {
        setGeometry(target->availableGeometry());
        if (isVisible())
            showMaximized();
    }
}

void TFrmMain::WatchScreens()
{
    // An unplugged screen: the draw goes on, whole, on a screen that is left. A new screen moves nothing.
    connect(qApp, &QGuiApplication::screenRemoved, this,
            [this] { QTimer::singleShot(0, this, [this] { RunGuarded([this] { MoveToChosenScreen(true); }); }); });
    if (QWindow *window = windowHandle()) {
        FScreenSeen = screen();
        connect(window, &QWindow::screenChanged, this, [this] { RememberScreen(); });
    }
}

void TFrmMain::RememberScreen()
{
    QScreen *before = FScreenSeen;
    FScreenSeen = screen();
    // The program placed it (at the start, after a choice in the settings, after an unplug), or the
    // screen it was on is gone: nobody chose the new one, and the next start should not go there.
    if (FPlacingScreen || !before || !QGuiApplication::screens().contains(before))
        return;
    // Only where there is a choice: a single screen leaves the settings file as it is.
    if (QGuiApplication::screens().size() < 2 || !screen())
        return;
    if (Setting(KeyDrawScreenLast) != screen()->name())
        WriteIniString(IniSettings::MainSection(), QString::fromLatin1(KeyDrawScreenLast), screen()->name(),
                       IniSettings::File());
}

int TFrmMain::PresenterKeyToSpace(int key) const
{
    if (!FPresenterKeys)
        return key;
    switch (key) {
    case Qt::Key_PageDown:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter: return Qt::Key_Space;
    default: return key; // PageUp, Left and Up do nothing: no stop by a slip of the thumb
    }
}
