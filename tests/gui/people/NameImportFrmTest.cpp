// The paste import window against a real database in a temporary program folder: its texts, the live
// line count, an import through the button, and what happens while an import runs.

#include "gui/people/NameImportFrm.h"
#include "QueryHelpers.h"
#include "core/data/SqliteHelper.h"
#include "core/people/NameLogic.h"
#include "gui/FindControl.h"
#include "gui/WindowFolder.h"
#include "gui/people/NameFrm.h"
#include "gui/widgets/BaseHelper.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

// Each test gets a new program folder, a participant list window and an import window that is a
// child of it.
class NameImportFrmTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TWindowFolder> FDir;
    std::unique_ptr<TfrmName> FNames;
    // Not owned here: the import window is deleted with FNames as its Qt parent, and the pointer
    // is nulled in cleanup.
    TfrmNameImport *FFrm = nullptr;

    // The participant list's caption tells whether it was reloaded.
    QString ListCaption() const { return Find<QGroupBox>(*FNames, "gbName")->title(); }
    // Overwrites the list caption, so a reload can be seen by the caption showing the count again.
    void MarkList() { Find<QGroupBox>(*FNames, "gbName")->setTitle("not reloaded"); }

    // In order: the stored count, the repeated count and the empty-line count.
    QStringList Counters() const
    {
        return {Find<QLabel>(*FFrm, "lblSaveCount")->text(), Find<QLabel>(*FFrm, "lblRepeatCount")->text(),
                Find<QLabel>(*FFrm, "lblEmptyCount")->text()};
    }

private Q_SLOTS:
    // The list window is made first, because the import window is created as its child.
    void init()
    {
        FDir = std::make_unique<TWindowFolder>();
        QCOMPARE(FDir->Problem(), QString());
        InstallSqlErrorDisplay();
        FNames = std::make_unique<TfrmName>();
        FFrm = new TfrmNameImport(FNames.get());
        // The import window is handed to the list window; the second slot is left empty.
        FNames->SetHelperWindows(FFrm, nullptr);
    }

    void cleanup()
    {
        FNames.reset(); // takes the import window with it
        FFrm = nullptr;
        // Removes the SQL error display installed in init before the folder goes.
        SetSqlErrorDisplay(nullptr);
        FDir.reset();
    }

    void startsWithTheInstructionsAndFourSampleLines()
    {
        QCOMPARE(FFrm->windowTitle(), QString("导入名单"));
        QCOMPARE(Find<QLabel>(*FFrm, "lbl1")->text(),
                 QString("注意: \r\n"
                         "1. 把 txt 或 Excel等等 里面的名单内容复制粘贴到左下侧的输入框中；\r\n"
                         "2. 一个参选人占一行，抽奖时是随机抽取的，非顺序滚动，可以不打乱名单；\r\n"
                         "3. 同名同姓的参选人请务必加以区分，如：李四（财务部） 、李四（人事部）；\r\n"
                         "4.为了抽奖滚动时整齐好看，保存名单前建议进行名单等长处理。\r\n\r\n\r\n"));
        // The sample text splits into four lines: two of three characters each, and two names
        // padded with inner spaces.
        const QStringList samples = SplitLines(Find<QPlainTextEdit>(*FFrm, "mmName")->toPlainText());
        QCOMPARE(samples.size(), 4);
        QCOMPARE(samples[0].size(), 3);
        QCOMPARE(samples[1].size(), 3);
        QCOMPARE(samples[2], QString("张   三"));
        QCOMPARE(samples[3], QString("李   四"));
        // The row count starts at 4 to match the samples, and all counters are zero before any
        // import.
        QCOMPARE(Find<QLabel>(*FFrm, "lblRowCount")->text(), QString("4"));
        QCOMPARE(Counters(), QStringList({"0", "0", "0"}));
        QCOMPARE(Find<QGroupBox>(*FFrm, "grp1")->title(), QString("第一步：编辑名单"));
        QCOMPARE(Find<QGroupBox>(*FFrm, "grp2")->title(), QString("第二步：导入名单"));
        QCOMPARE(Find<QPushButton>(*FFrm, "btnImport")->text(), QString("导入左侧名单"));
        QVERIFY(Find<QPushButton>(*FFrm, "btnImport")->isDefault());
        QCOMPARE(Find<QPushButton>(*FFrm, "btnClean")->text(), QString("清空左侧名单"));
    }

    // Each row gives a text and the line count expected for it. A final break adds no line, while
    // empty inner lines count. CR LF counts like LF. VT, FF, NEL and U+2028 also split lines, so
    // 张三 to 钱七 are 5. A trailing VT alone leaves one line.
    void rowCountFollowsTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("count");
        QTest::newRow("empty") << ""
                               << "0";
        QTest::newRow("one") << "A"
                             << "1";
        QTest::newRow("final break adds no line") << "A\nB\n"
                                                  << "2";
        QTest::newRow("empty lines count") << "A\n\n\nB"
                                           << "4";
        QTest::newRow("CR LF pasted") << "A\r\nB\r\n"
                                      << "2";
        QTest::newRow("a long line is one line") << QString(500, 'x') << "1";
        // A list typed with Shift+Enter in a word processor: the import splits at these breaks too.
        QTest::newRow("VT, FF, NEL, U+2028")
            << QString("张三\v李四\f王五") + QChar(0x85) + "赵六" + QChar(0x2028) + "钱七\n"
            << "5";
        QTest::newRow("an inner break at the end") << QString("A\v") << "1";
    }

    void rowCountFollowsTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, count);
        FFrm->show();
        auto *box = Find<QPlainTextEdit>(*FFrm, "mmName");
        // The label follows setPlainText. The raw text is split as the import splits it, and it
        // must give the same lines as the text it was set from.
        box->setPlainText(text);
        QCOMPARE(Find<QLabel>(*FFrm, "lblRowCount")->text(), count);
        QCOMPARE(QString::number(SplitLines(box->document()->toRawText()).size()), count); // the lines imported
        QCOMPARE(SplitLines(box->document()->toRawText()), SplitLines(text));

        // Pasted into a text typed before: the same lines as the import takes.
        box->clear();
        // Typing "X" and then inserting a break and the text adds exactly one line. "A\nB\n"
        // becomes "X\nA\nB\n", which is 3 = 2 + 1, and an empty text gives "X\n", which is 1.
        QTest::keyClicks(box, "X");
        box->insertPlainText(QString("\n") + text);
        QCOMPARE(Find<QLabel>(*FFrm, "lblRowCount")->text(), QString::number(count.toInt() + 1));
        QCOMPARE(SplitLines(box->document()->toRawText()), QStringList{"X"} + SplitLines(text));
    }

    void typingAndClearingUpdateTheRowCount()
    {
        FFrm->show();
        Find<QPlainTextEdit>(*FFrm, "mmName")->clear();
        // Typing "ab" is one line. After Return, "c" makes a second line. The clean button empties
        // the box and the count drops to 0.
        QTest::keyClicks(Find<QPlainTextEdit>(*FFrm, "mmName"), "ab");
        QCOMPARE(Find<QLabel>(*FFrm, "lblRowCount")->text(), QString("1"));
        QTest::keyClick(Find<QPlainTextEdit>(*FFrm, "mmName"), Qt::Key_Return);
        QCOMPARE(Find<QLabel>(*FFrm, "lblRowCount")->text(), QString("1")); // the new line is still empty and last
        QTest::keyClicks(Find<QPlainTextEdit>(*FFrm, "mmName"), "c");
        QCOMPARE(Find<QLabel>(*FFrm, "lblRowCount")->text(), QString("2"));
        QTest::mouseClick(Find<QPushButton>(*FFrm, "btnClean"), Qt::LeftButton);
        QCOMPARE(Find<QPlainTextEdit>(*FFrm, "mmName")->toPlainText(), QString());
        QCOMPARE(Find<QLabel>(*FFrm, "lblRowCount")->text(), QString("0"));
    }

    void importCountsAndStoresTrimmedLines()
    {
        // The lines are "A", "", " a ", "A", " \t ", "张   三" and "A'B". Trimmed, " a " matches "A"
        // without regard to case, and so does the second "A": 2 repeats. "" and " \t " are the 2
        // empty lines. A, 张   三 and A'B are stored, with their inner spaces kept.
        const QString text = "A\n\n a \nA\n \t \n张   三\nA'B\n";
        FFrm->show();
        Find<QPlainTextEdit>(*FFrm, "mmName")->setPlainText(text);
        MarkList();
        QTest::mouseClick(Find<QPushButton>(*FFrm, "btnImport"), Qt::LeftButton);
        QCOMPARE(Counters(), QStringList({"3", "2", "2"}));
        // The caption was overwritten before the press, so the count shown proves that the list
        // window was reloaded.
        QCOMPARE(ListCaption(), QString("已录入名单 - 共 3 个参选人"));
        QCOMPARE(StoredTitles(), QStringList({"A", "张   三", "A'B"}));
        QCOMPARE(Find<QPlainTextEdit>(*FFrm, "mmName")->toPlainText(), text); // the box keeps its content
        QVERIFY(DialogSeam::Shown().empty());

        // Again: everything is stored already.
        QTest::mouseClick(Find<QPushButton>(*FFrm, "btnImport"), Qt::LeftButton);
        QCOMPARE(Counters(), QStringList({"0", "5", "2"}));
        QCOMPARE(StoredCount(), 3);
    }

    // Three columns copied from a spreadsheet: "姓名<TAB>分组<TAB>工号". One work number is one person; two
    // 张伟 carry their work numbers; a line of one field is a name as always.
    void pastedColumnsCarryGroupAndWorkNumber()
    {
        FFrm->show();
        // The second 张伟 has a different work number, so both are stored with the number appended
        // to the title. 张伟丰 repeats 1001 and is the one repeat. 王五 keeps a group without a number,
        // and after the import the list shows the work number and group columns.
        Find<QPlainTextEdit>(*FFrm, "mmName")
            ->setPlainText("张伟\t研发部\t1001\n张伟\t市场部\t1002\n李四\n张伟丰\t研发部\t1001\n王五\t市场部\n");
        QTest::mouseClick(Find<QPushButton>(*FFrm, "btnImport"), Qt::LeftButton);
        QCOMPARE(Counters(), QStringList({"4", "1", "0"}));
        QCOMPARE(QueryColumn("select n.Title || '|' || ifnull(i.GroupName, '') || '|' || ifnull(i.WorkID, '')"
                             " from tb_Name n left join tb_NameInfo i on i.NameID = n.id order by n.id"),
                 QStringList({"张伟(1001)|研发部|1001", "张伟(1002)|市场部|1002", "李四||", "王五|市场部|"}));
        QCOMPARE(ListCaption(), QString("已录入名单 - 共 4 个参选人"));
        QCOMPARE(FNames->FVST->VisibleCaptions(),
                 QStringList({"序号", "抽奖显示内容(不能重复)", "中奖奖项", "工号", "分组"}));
    }

    void enterPressesImportAndEscapeHides()
    {
        FFrm->show();
        Find<QPlainTextEdit>(*FFrm, "mmName")->setPlainText("X");
        Find<QPushButton>(*FFrm, "btnClean")->setFocus();
        // Return on the focused clean button still imports, and the box is not cleared.
        QTest::keyClick(Find<QPushButton>(*FFrm, "btnClean"), Qt::Key_Return);
        QCOMPARE(StoredTitles(), QStringList({"X"}));
        // Escape hides the window but keeps the text and the counters.
        QTest::keyClick(Find<QPlainTextEdit>(*FFrm, "mmName"), Qt::Key_Escape);
        QVERIFY(!FFrm->isVisible());
        QCOMPARE(Find<QPlainTextEdit>(*FFrm, "mmName")->toPlainText(), QString("X")); // hidden, not emptied
        QCOMPARE(Find<QLabel>(*FFrm, "lblSaveCount")->text(), QString("1"));
    }

    void anEmptyBoxResetsTheCounters()
    {
        Find<QPlainTextEdit>(*FFrm, "mmName")->setPlainText("A\nB");
        // Called directly without showing the window. Importing an emptied box resets every
        // counter to 0 and adds no rows.
        FFrm->btnImportClick();
        QCOMPARE(Counters(), QStringList({"2", "0", "0"}));
        FFrm->btnCleanClick();
        MarkList();
        FFrm->btnImportClick();
        QCOMPARE(Counters(), QStringList({"0", "0", "0"}));
        QCOMPARE(ListCaption(), QString("已录入名单 - 共 2 个参选人")); // reloaded all the same
        QCOMPARE(StoredCount(), 2);
    }

    // While an import runs, messages run between lines: the counters shown then are the rows stored so
    // far, and a second press of the button starts nothing.
    void whileImportingTheCountersAreLiveAndASecondPressIsHeldOff()
    {
        QStringList lines;
        // 3000 lines make the import last many turns of the event loop.
        for (int i = 0; i < 3000; ++i)
            lines << QStringLiteral("人员%1").arg(i);
        FFrm->show();
        Find<QPlainTextEdit>(*FFrm, "mmName")->setPlainText(lines.join('\n'));

        int ticks = 0;
        int lastSeen = 0;
        bool pressed = false;
        // Reschedules itself every turn while Importing() is true and stops once it turns false.
        // Each time it checks that the label equals the rows stored and that the box is read-only.
        // When the first row is stored, it presses import by mouse, by Return and by direct call;
        // none of these may start a second run.
        std::function<void()> look = [&] {
            if (!FFrm->Importing())
                return;
            ++ticks;
            const int shown = Find<QLabel>(*FFrm, "lblSaveCount")->text().toInt();
            QCOMPARE(shown, StoredCount());
            lastSeen = shown;
            QVERIFY(Find<QPlainTextEdit>(*FFrm, "mmName")->isReadOnly());
            if (!pressed && shown > 0) {
                pressed = true;
                QTest::mouseClick(Find<QPushButton>(*FFrm, "btnImport"), Qt::LeftButton);
                QTest::keyClick(FFrm, Qt::Key_Return);
                FFrm->btnImportClick();
            }
            QTimer::singleShot(0, FFrm, look);
        };
        QTimer::singleShot(0, FFrm, look);
        // Returns only when the whole import is done, because the look timers run inside it.
        FFrm->btnImportClick();

        QVERIFY(ticks > 1);
        QVERIFY(pressed);
        // A value strictly between 0 and 3000 shows the label was read mid-import.
        QVERIFY(lastSeen > 0 && lastSeen < 3000);
        // A second run would have counted 3000 repeats, so zero repeats shows the extra presses
        // started nothing.
        QCOMPARE(Counters(), QStringList({"3000", "0", "0"}));
        QCOMPARE(StoredCount(), 3000);
        QVERIFY(!Find<QPlainTextEdit>(*FFrm, "mmName")->isReadOnly());
        QVERIFY(Find<QPushButton>(*FFrm, "btnImport")->isEnabled());
    }

    void aFailingDuplicateQueryEndsTheImportWithItsProgressShown()
    {
        FFrm->show();
        // "a", "b" and then 3000 lines of "x", so several steps pass before the import ends.
        Find<QPlainTextEdit>(*FFrm, "mmName")->setPlainText(QStringList(3000, "x").join('\n').prepend("a\nb\n"));
        // Once something is stored the table goes away, so the next duplicate check fails.
        std::function<void()> drop = [&] {
            if (!FFrm->Importing())
                return;
            if (StoredCount() > 0)
                QVERIFY(ExecuteSQL("alter table tb_Name rename to tb_Gone"));
            else
                QTimer::singleShot(0, FFrm, drop);
        };
        QTimer::singleShot(0, FFrm, drop);
        MarkList();
        QTest::mouseClick(Find<QPushButton>(*FFrm, "btnImport"), Qt::LeftButton);
        // The caption is unchanged, so a failed import does not reload the list.
        QCOMPARE(ListCaption(), QString("not reloaded"));

        // Exactly one dialog, an error carrying the database's message.
        QCOMPARE(DialogSeam::Shown().size(), size_t(1));
        QVERIFY(DialogSeam::Shown()[0].kind == DialogSeam::TKind::Error);
        QVERIFY2(DialogSeam::Shown()[0].text.contains("no such table"), qPrintable(DialogSeam::Shown()[0].text));
        // Querying tb_Gone after closing the connections shows the rows stored before the failure
        // were committed. The label equals that count.
        CloseDatabases(); // what another reader sees: the progress was committed
        const int stored = static_cast<int>(QueryTable("select count(*) from tb_Gone")->FieldAsInteger(0));
        QVERIFY(stored >= 1);
        QCOMPARE(Find<QLabel>(*FFrm, "lblSaveCount")->text(), QString::number(stored));
        // After the failure the import state, the button and the box are back to normal.
        QVERIFY(!FFrm->Importing());
        QVERIFY(Find<QPushButton>(*FFrm, "btnImport")->isEnabled());
        QVERIFY(!Find<QPlainTextEdit>(*FFrm, "mmName")->isReadOnly());
    }
};

int main(int argc, char *argv[])
{
    // Widgets need a QApplication. qExec runs the private slots in order, calling init before and
    // cleanup after each one.
    QApplication app(argc, argv);
    NameImportFrmTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "NameImportFrmTest.moc"
