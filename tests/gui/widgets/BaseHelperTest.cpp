/*
 * Checks the dialog helpers through DialogSeam. While capturing is on, each box is recorded with
 * its kind, caption and text instead of being shown, and a confirmation takes a queued answer.
 * RunGuarded turns an exception thrown by a handler into an error box and lets later handlers
 * still run. The SQL error display sends a failed statement into a plain message box. Each test
 * switches capturing on and off itself, and the last test drives the real modal box through a
 * zero-delay timer that presses Return.
 */
#include "gui/widgets/BaseHelper.h"
#include "ProgramFolder.h"
#include "core/data/SqliteHelper.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class BaseHelperTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void seamRecordsBoxesAndAnswersConfirmations()
    {
        DialogSeam::SetCapturing(true);
        // One queued answer serves only the next confirmation, so the two calls below return Yes
        // and then No.
        DialogSeam::SetNextAnswer(true);
        QVERIFY(ShowConfirm("删除？"));
        QVERIFY(!ShowConfirm("再删？")); // nothing queued: No
        ShowInfo("好");
        ShowError("坏");
        const auto &shown = DialogSeam::Shown();
        // Four entries are recorded: the two confirmations, then the info box and the error box,
        // each with its own fixed caption.
        QCOMPARE(shown.size(), size_t(4));
        QCOMPARE(shown[0].caption, QString("确认"));
        QCOMPARE(shown[1].text, QString("再删？"));
        QCOMPARE(shown[2].caption, QString("完成"));
        QCOMPARE(shown[3].caption, QString("错误"));
        DialogSeam::SetCapturing(false);
    }

    void guardShowsTheErrorOfAHandlerAndGoesOn()
    {
        DialogSeam::SetCapturing(true);
        bool after = false;
        // The exception must not escape RunGuarded; its message becomes the error box text, and
        // the next RunGuarded call still runs.
        RunGuarded([] { throw ESQLiteException("Table is at End of File"); });
        RunGuarded([&] { after = true; });
        QVERIFY(after);
        QCOMPARE(DialogSeam::Shown().size(), size_t(1));
        QCOMPARE(DialogSeam::Shown()[0].caption, QString("错误"));
        QCOMPARE(DialogSeam::Shown()[0].text, QString("Table is at End of File"));
        DialogSeam::SetCapturing(false);
    }

    void sqlErrorsGoToThePlainBox()
    {
        DialogSeam::SetCapturing(true);
        InstallSqlErrorDisplay();
        TProgramFolder dir(TProgramFolder::Empty);
        QDir().mkpath(dir.path() + "/Data");
        // With Data present, the statement fails on the missing table, as the expected driver
        // message shows; ExecuteSQL then returns false.
        QVERIFY(!ExecuteSQL("update nothing set a = 1"));
        QCOMPARE(DialogSeam::Shown().size(), size_t(1));
        QCOMPARE(DialogSeam::Shown()[0].kind, DialogSeam::TKind::Message);
        QVERIFY(DialogSeam::Shown()[0].text.endsWith("no such table: nothing"));
        DialogSeam::SetCapturing(false);
    }

    // The real box: Yes is the default button and the caption is fixed.
    void realConfirmationBoxAnswersYesOnEnter()
    {
        QString caption;
        // The timer fires only once ShowConfirm's modal loop processes events, so the box is the
        // active modal widget by then, and Return picks its default button.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            caption = box->windowTitle();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QVERIFY(ShowConfirm("继续？"));
        QCOMPARE(caption, QString("确认"));
    }
};

QTEST_MAIN(BaseHelperTest)
#include "BaseHelperTest.moc"
