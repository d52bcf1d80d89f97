#pragma once
// The draw screen: a full-screen window that the audience sees.

#include <QWidget>

class TFrmMain : public QWidget {
    Q_OBJECT
public:
    // The draw states, in their documented order.
    enum TStatus { ExeRun, GameStart, GamePause, GameOver, ShowLucky };

    explicit TFrmMain(QWidget *parent = nullptr);

    TStatus CurStatus() const { return FCurStatus; }
    // The executable's folder with a trailing '/'.
    QString Dir() const { return FDir; }

    // Full screen: frameless and above all others, with the screen's geometry set explicitly so it
    // also fills the screen where no window manager honours a full-screen request.
    void ShowFullScreen();

private:
    TStatus FCurStatus = ExeRun;
    QString FDir;
};
