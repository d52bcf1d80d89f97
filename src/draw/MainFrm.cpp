/*
 * Builds the black draw-screen window, titled with the program name, and shows it full screen,
 * frameless and on top of the primary screen.
 */
#include "draw/MainFrm.h"

#include "app/DataFolder.h"
#include "ui/BaseHelper.h"

#include <QGuiApplication>
#include <QScreen>

TFrmMain::TFrmMain(QWidget *parent) : QWidget(parent), FDir(DataFolder::ProgramDir())
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(SoftName);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
}

void TFrmMain::ShowFullScreen()
{
    // The flags are set before showing, because changing them on a visible widget hides it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    showFullScreen();
}
