/*
 * Checks that a new main window starts in the first state, with its title and a folder path ending
 * in a slash, then covers the primary screen and stays on top once shown full screen.
 */
#include "draw/MainFrm.h"
#include "ui/BaseHelper.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

class MainFrmTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsFullScreenInTheFirstState()
    {
        TFrmMain frm;
        QCOMPARE(frm.CurStatus(), TFrmMain::ExeRun);
        QCOMPARE(frm.windowTitle(), QString("澜岳抽奖软件"));
        QVERIFY(frm.Dir().endsWith('/'));
        frm.ShowFullScreen();
        // Waits until the window is exposed, so the full-screen geometry is in place before it is
        // compared.
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        QCOMPARE(frm.geometry(), QGuiApplication::primaryScreen()->geometry());
        QVERIFY(frm.windowFlags() & Qt::WindowStaysOnTopHint);
    }
};

QTEST_MAIN(MainFrmTest)
#include "MainFrmTest.moc"
