// The participant list window against a real database in a temporary program folder: listing, the
// winners view, in-place editing, add, delete, clearing, search and both exports.

#include "gui/people/NameFrm.h"
#include "QueryHelpers.h"
#include "core/data/DrawRecord.h"
#include "core/data/LuckyHelper.h"
#include "core/data/NameInfo.h"
#include "core/data/SqliteHelper.h"
#include "core/draw/DrawSession.h"
#include "core/people/SheetReader.h"
#include "gui/FindControl.h"
#include "gui/WindowFolder.h"
#include "gui/widgets/BaseHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// Each test slot runs on a fresh temporary program folder and a fresh participant window, both
// made by init and destroyed by cleanup, so no slot sees another slot's rows, copies or dialogs.
class NameFrmTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TWindowFolder> FDir;
    // Reset before FDir in cleanup, so the window is gone before the folder it was created under
    // is removed.
    std::unique_ptr<TfrmName> FFrm;
    // Collects every SQL error text sent through SetSqlErrorDisplay; tests that expect no failed
    // statement check that it is still empty.
    QStringList FSqlErrors;

    // Reads one column of every grid row through FVST, top to bottom. The tests use column 0 for
    // the running number, 1 for the hidden database id, 2 for the name and 3 for the prize.
    QStringList GridColumn(int column) const
    {
        QStringList texts;
        for (int r = 0; r < FFrm->FVST->GetRowCount(); ++r)
            texts << FFrm->FVST->GetCell(column, r);
        return texts;
    }

    // A QVERIFY inside this helper only returns from the helper, so a failed insert is logged as a
    // failure while the calling test runs on.
    void AddNames(const QStringList &names)
    {
        for (const QString &name : names)
            QVERIFY(InsertName(name));
    }

    // Returns an empty array when the file cannot be opened, so a missing export shows as a failed
    // byte comparison.
    QByteArray ReadFile(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

private Q_SLOTS:
    // The folder is created and checked before the window exists, and the SQL error display is
    // redirected into FSqlErrors so that a failing statement is recorded instead of shown.
    void init()
    {
        FDir = std::make_unique<TWindowFolder>();
        QCOMPARE(FDir->Problem(), QString());
        FSqlErrors.clear();
        SetSqlErrorDisplay([this](const QString &text) { FSqlErrors << text; });
        FFrm = std::make_unique<TfrmName>();
        FFrm->resize(900, 600);
    }

    // Tears down in the reverse order of init: the window first, then the folder.
    void cleanup()
    {
        FFrm.reset();
        FDir.reset();
    }

    // The list loads when the window is shown. The running numbers 1..3 and the names follow entry
    // order, and the group box title carries the count.
    void showingListsEveryoneInEntryOrder()
    {
        AddNames({"张三", "李四", "王五"});
        FFrm->show();
        QCOMPARE(GridColumn(0), QStringList({"1", "2", "3"}));
        QCOMPARE(GridColumn(2), QStringList({"张三", "李四", "王五"}));
        QCOMPARE(Find<QGroupBox>(*FFrm, "gbName")->title(), QString("已录入名单 - 共 3 个参选人"));
        QVERIFY(Find<TGridView>(*FFrm, "vst")->isColumnHidden(1));
        // The hidden column holds the table's ids in ascending order, which ties each grid row to
        // its stored row.
        QCOMPARE(GridColumn(1), QueryColumn("select id from tb_Name order by id"));
    }

    // A list longer than one reading step comes whole and in entry order (ids with gaps too); while it
    // is read the window takes no command, and a reload asked for meanwhile is the one that shows.
    void aLongListIsReadInStepsWhileTheWindowWaits()
    {
        // The recursive CTE counts x from 1 to 45000, and one statement inserts a name '参选人' || x
        // for each value.
        QVERIFY(ExecuteSQL("insert into tb_Name(Title) with recursive c(x) as (select 1 union all "
                           "select x + 1 from c where x < 45000) select '参选人' || x from c"));
        // Removes every id divisible by 7. With ids 1 to 45000 that is 6428 rows, leaving 38572
        // with gaps at 7, 14, 21 and so on.
        QVERIFY(ExecuteSQL("delete from tb_Name where id % 7 = 0"));
        // This prize lets one participant be made a winner further down.
        QVERIFY(ExecuteSQL("insert into tb_Prize(Title, AllNum, PerNum, Sort) values ('一等奖', 1, 1, 1)"));
        FFrm->show();
        const QStringList ids = QueryColumn("select id from tb_Name order by id");
        QCOMPARE(GridColumn(1), ids);
        // Column 0 counts rows rather than showing ids: the last row's number is the row count
        // (38572), not the last id (45000).
        QCOMPARE(GridColumn(0).last(), QString::number(ids.size()));
        QCOMPARE(Find<QGroupBox>(*FFrm, "gbName")->title(), QString("已录入名单 - 共 %1 个参选人").arg(ids.size()));
        QVERIFY(Find<QPushButton>(*FFrm, "btnClean")->isEnabled());

        // Only 参选人1 becomes a winner, so a winners view must show exactly that one row.
        QVERIFY(ExecuteSQL("update tb_Name set PrizeID = (select id from tb_Prize) where id = 1"));
        bool heldWhileReading = false;
        int nested = 0;
        // A zero-delay timer fires only when the event loop runs. If it fires during
        // ShowNameList(false), the read is yielding between steps. At that moment it records
        // whether the clean button and the grid are disabled, then starts a second reload from
        // inside the first.
        QTimer::singleShot(0, this, [&] {
            heldWhileReading =
                !Find<QPushButton>(*FFrm, "btnClean")->isEnabled() && !Find<TGridView>(*FFrm, "vst")->isEnabled();
            ++nested;
            FFrm->ShowNameList(true); // as if the winners view were asked for meanwhile
        });
        // Returns only after the nested reload has finished as well. nested == 1 proves the timer
        // fired during the read rather than after it.
        FFrm->ShowNameList(false);
        QCOMPARE(nested, 1);
        QVERIFY(heldWhileReading);
        QCOMPARE(GridColumn(2), QStringList{"参选人1"}); // the later reload's list, not the earlier one's
        // Once both reloads are done, the controls that were held are enabled again.
        QVERIFY(Find<QPushButton>(*FFrm, "btnClean")->isEnabled());
        QVERIFY(Find<TGridView>(*FFrm, "vst")->isEnabled());
    }

    void winnersViewIsGroupedByPrizeCreation()
    {
        // Prize 1 is drawn last (Sort 2) but was created first.
        QVERIFY(InsertPrize("一等奖", 2, 1, "", "", 2));
        // Prize 2 is created second but has Sort 1, so the creation order and the draw order
        // disagree.
        QVERIFY(InsertPrize("二等奖", 2, 1, "", "", 1));
        AddNames({"甲", "乙", "丙", "丁"});
        // The ids 1 and 2 follow the insertion order of the two prizes.
        QVERIFY(ExecuteSQL("update tb_Name set PrizeID = 2 where Title in ('甲', '丙')"));
        QVERIFY(ExecuteSQL("update tb_Name set PrizeID = 1 where Title = '丁'"));

        // The winners view leaves out 乙 and lists 丁 (prize 1) before 甲 and 丙 (prize 2), which
        // follows the prize id, not Sort. Within one prize the order is entry order. The title
        // then counts only the 3 rows shown.
        Find<QPushButton>(*FFrm, "btnLucky")->click();
        QCOMPARE(GridColumn(2), QStringList({"丁", "甲", "丙"}));
        QCOMPARE(GridColumn(3), QStringList({"一等奖", "二等奖", "二等奖"}));
        QCOMPARE(Find<QGroupBox>(*FFrm, "gbName")->title(), QString("已录入名单 - 共 3 个参选人"));

        // Back in the full list, each row's prize follows entry order, and 乙 has an empty prize
        // cell.
        Find<QPushButton>(*FFrm, "btnAllName")->click();
        QCOMPARE(GridColumn(3), QStringList({"二等奖", "", "二等奖", "一等奖"}));
    }

    void committingAnEditStoresOrRefuses()
    {
        AddNames({"Tom", "Ann"});
        FFrm->ShowNameList(false);

        // vstNewText(1, 2, …) edits row 1's name, which is Ann. Names are compared without case:
        // "tom", "TOM" and "Tom" clash with Tom. Even "ann", a case change of the row's own name,
        // is refused. Each try shows the one error and stores nothing.
        for (const char *duplicate : {"tom", "TOM", "Tom", "ann"}) {
            // Clearing before each try makes the comparison see only that try's dialog.
            DialogSeam::ClearShown();
            FFrm->vstNewText(1, 2, QString::fromLatin1(duplicate));
            QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Error), QStringList({"抽奖名单已存在！"}));
        }
        QCOMPARE(QueryColumn("select Title from tb_Name order by id"), QStringList({"Tom", "Ann"}));

        // The leading space is stored as typed, so an edit is not trimmed. The apostrophe reaches
        // the table without an SQL error.
        FFrm->vstNewText(1, 2, " O'Brien");
        QCOMPARE(QueryColumn("select Title from tb_Name order by id"), QStringList({"Tom", " O'Brien"}));
        QCOMPARE(GridColumn(2), QStringList({"Tom", " O'Brien"}));
        QVERIFY(FSqlErrors.isEmpty());
    }

    void editingThroughTheGrid()
    {
        AddNames({"Tom"});
        FFrm->show();
        // Waiting for exposure makes visualRect and the simulated clicks land on a window that is
        // actually shown.
        QVERIFY(QTest::qWaitForWindowExposed(FFrm.get()));
        const QModelIndex number = Find<TGridView>(*FFrm, "vst")->model()->index(0, 0);
        const QModelIndex name = Find<TGridView>(*FFrm, "vst")->model()->index(0, 2);

        QTest::mouseClick(Find<TGridView>(*FFrm, "vst")->viewport(), Qt::LeftButton, {},
                          Find<TGridView>(*FFrm, "vst")->visualRect(number).center());
        QVERIFY(!Find<TGridView>(*FFrm, "vst")->indexWidget(number)); // the number is not edited

        QTest::mouseClick(Find<TGridView>(*FFrm, "vst")->viewport(), Qt::LeftButton, {},
                          Find<TGridView>(*FFrm, "vst")->visualRect(name).center());
        auto *editor = qobject_cast<QLineEdit *>(Find<TGridView>(*FFrm, "vst")->indexWidget(name));
        QVERIFY(editor); // a click on a name opens its editor at once
        // End puts the cursor after "Tom", so the typed "my" gives "Tommy", and Return commits it.
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, "my");
        QTest::keyClick(editor, Qt::Key_Return);
        // QTRY_COMPARE polls while the event loop runs, because the commit may happen after the
        // key event returns.
        QTRY_COMPARE(QueryColumn("select Title from tb_Name"), QStringList({"Tommy"}));
        QTRY_COMPARE(GridColumn(2), QStringList({"Tommy"}));
    }

    void newRowGoesToTheEndAndIsSelected()
    {
        AddNames({"b", "a"});
        FFrm->ShowNameList(false);
        // Add appends an empty row at the end and focuses it. Nothing is stored until a name is
        // committed, which is why the table still counts 2.
        Find<QPushButton>(*FFrm, "btnAdd")->click();
        QCOMPARE(FFrm->FVST->GetRowCount(), 3);
        QCOMPARE(FFrm->FVST->FocusedRow(), 2);
        QCOMPARE(FFrm->FVST->GetCell(1, 2), QString()); // no id: not stored yet
        QCOMPARE(QueryColumn("select count(*) from tb_Name"), QStringList({"2"}));

        // Committing the new row (row 2) stores it. The grid keeps entry order, so "c" follows "b"
        // and "a" instead of being sorted, and focus and a single selection stay on the new row.
        FFrm->vstNewText(2, 2, "c");
        QCOMPARE(GridColumn(2), QStringList({"b", "a", "c"}));
        QCOMPARE(GridColumn(0), QStringList({"1", "2", "3"}));
        QCOMPARE(FFrm->FVST->FocusedRow(), 2);
        QCOMPARE(Find<TGridView>(*FFrm, "vst")->selectionModel()->selectedRows().size(), 1);
    }

    void deleteAsksAndDropsAnUnsavedRowWithoutAStatement()
    {
        AddNames({"张三", "李四"});
        FFrm->ShowNameList(false);
        // Selecting row 0 (张三) makes the confirm question name that participant.
        FFrm->FVST->SelectNodeByIndex(0, true);

        // The queued answer No makes the delete ask and then change nothing.
        DialogSeam::SetNextAnswer(false);
        Find<QPushButton>(*FFrm, "btnDelete")->click();
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Confirm),
                 QStringList({"删除后不能恢复，是否确定删除：张三 ？"}));
        QCOMPARE(QueryColumn("select count(*) from tb_Name"), QStringList({"2"}));

        // With Yes, 张三 leaves both the table and the grid.
        DialogSeam::SetNextAnswer(true);
        Find<QPushButton>(*FFrm, "btnDelete")->click();
        QCOMPARE(QueryColumn("select Title from tb_Name"), QStringList({"李四"}));
        QCOMPARE(GridColumn(2), QStringList({"李四"}));

        DialogSeam::ClearShown();
        // The added row has no id and no name, so its confirm shows nothing between the colon and
        // the space. With Yes it disappears with no SQL error and no error dialog, leaving only
        // 李四.
        Find<QPushButton>(*FFrm, "btnAdd")->click();
        DialogSeam::SetNextAnswer(true);
        Find<QPushButton>(*FFrm, "btnDelete")->click();
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Confirm),
                 QStringList({"删除后不能恢复，是否确定删除： ？"}));
        QCOMPARE(GridColumn(2), QStringList({"李四"}));
        QVERIFY(FSqlErrors.isEmpty());
        QVERIFY(DialogSeam::ShownTexts(DialogSeam::TKind::Error).isEmpty());

        Find<QPushButton>(*FFrm, "btnDelete")->click(); // nothing focused after the reload: nothing asked
        // The count is still the one question asked for the unsaved row, because the shown list
        // was cleared before that row was added.
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Confirm).size(), 1);
    }

    // A winner deleted from the list leaves the winners: the database is copied first, like before a
    // clearing, and the record of the evening says who left which prize. A participant without a prize
    // is deleted as before.
    void deletingAWinnerIsCopiedFirstAndRecorded()
    {
        QVERIFY(InsertPrize("一等奖", 2, 1, "", "", 1));
        AddNames({"甲", "乙"});
        QVERIFY(ExecuteSQL("update tb_Name set PrizeID = 1 where Title = '甲'"));
        // winnersChanged is expected once in this test, only for the deleted winner.
        QSignalSpy changed(FFrm.get(), &TfrmName::winnersChanged);
        FFrm->ShowNameList(false);
        // Copies of the database are counted as the files in Data/备份 under the program folder.
        const QDir backups(FDir->filePath("Data/备份"));
        // One deletion: whom to delete, how many copies should exist afterwards, and the record
        // lines expected afterwards. The cases run in order, so both counts are cumulative.
        struct Case {
            const char *name;
            qsizetype copies;
            QStringList record;
        };
        // 乙 has no prize, so deleting 乙 makes no copy and writes no record. Deleting 甲 then makes
        // one copy and one line, read as Kind:PrizeTitle:Names.
        const Case cases[] = {
            {"乙", 0, {}},
            {"甲", 1, {"删除中奖者:一等奖:甲"}},
        };
        for (const Case &c : cases) {
            // The row is found by its text in the name column (2) instead of by position, because
            // positions shift after the first deletion.
            FFrm->FVST->SelectNodeByIndex(FFrm->FVST->GetNodeIndexByText(2, c.name, true), true);
            DialogSeam::SetNextAnswer(true);
            Find<QPushButton>(*FFrm, "btnDelete")->click();
            QCOMPARE(QueryColumn(QString("select count(*) from tb_Name where Title = '%1'").arg(c.name)),
                     QStringList({"0"}));
            QCOMPARE(backups.entryList(QDir::Files).size(), c.copies);
            QCOMPARE(QueryColumn("select Kind || ':' || PrizeTitle || ':' || Names from tb_DrawRecord"), c.record);
        }
        // One emission in total: the participant without a prize does not count as a change of the
        // winners.
        QCOMPARE(changed.count(), 1);
        QVERIFY(FSqlErrors.isEmpty());
    }

    // A copy that cannot be made (here a file stands where the copies' folder belongs) does not stop the
    // evening by itself: the operator is asked, and No keeps everything as it was.
    void aFailedCopyAsksWhetherToGoOn()
    {
        AddNames({"甲", "乙"});
        // An empty file at the path of the copies' folder keeps that folder from being made, so
        // the copy taken before a clearing fails.
        QFile blocker(FDir->filePath("Data/备份"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        FFrm->ShowNameList(false);
        // First No, which leaves both names in place, then Yes, which clears the list without a
        // copy.
        for (const bool goOn : {false, true}) {
            DialogSeam::ClearShown();
            DialogSeam::SetNextAnswer(true); // the clearing's own question
            DialogSeam::SetNextAnswer(goOn); // and going on without a copy
            Find<QPushButton>(*FFrm, "btnClean")->click();
            // Both questions are confirms, the clearing's first. The second carries the failure's
            // reason between a fixed start and end, so only those two parts are compared.
            const QStringList asked = DialogSeam::ShownTexts(DialogSeam::TKind::Confirm);
            QCOMPARE(asked.size(), 2);
            QVERIFY2(asked[1].startsWith("备份失败：") && asked[1].endsWith("，仍要继续吗？"), qPrintable(asked[1]));
            // The failed copy turns into a question, not into an error dialog.
            QVERIFY(DialogSeam::ShownTexts(DialogSeam::TKind::Error).isEmpty());
            QCOMPARE(QueryColumn("select count(*) from tb_Name"), QStringList({goOn ? "0" : "2"}));
        }
    }

    void clearingReturnsToTheFullList()
    {
        QVERIFY(InsertPrize("一等奖", 1, 1, "", "", 1));
        AddNames({"甲", "乙"});
        QVERIFY(ExecuteSQL("update tb_Name set PrizeID = 1 where Title = '甲'"));
        // The test starts in the winners view, which shows only 甲.
        FFrm->ShowNameList(true);

        // Refusing the clearing leaves the winners view as it was.
        DialogSeam::SetNextAnswer(false);
        Find<QPushButton>(*FFrm, "btnCleanAllLucky")->click();
        QCOMPARE(GridColumn(2), QStringList({"甲"}));

        // Clearing the winners also switches the window to the full list: both names return with
        // empty prize cells.
        DialogSeam::SetNextAnswer(true);
        Find<QPushButton>(*FFrm, "btnCleanAllLucky")->click();
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Confirm).last(),
                 QString("将清空全部中奖记录，且不能恢复，是否继续清空？"));
        QCOMPARE(GridColumn(2), QStringList({"甲", "乙"}));
        QCOMPARE(GridColumn(3), QStringList({"", ""}));

        // Here the copies' folder is free, so the clearing of the list goes through after its one
        // question and leaves an empty grid and a count of 0.
        DialogSeam::SetNextAnswer(true);
        Find<QPushButton>(*FFrm, "btnClean")->click();
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Confirm).last(),
                 QString("将清空全部名单，且不能恢复，是否继续清空？"));
        QCOMPARE(FFrm->FVST->GetRowCount(), 0);
        QCOMPARE(Find<QGroupBox>(*FFrm, "gbName")->title(), QString("已录入名单 - 共 0 个参选人"));
    }

    void searchSelectsTheLastMatch()
    {
        AddNames({"Ann", "Bob", "ANNA", "Carl"});
        FFrm->ShowNameList(false);

        // The queued keyword "an" matches Ann and ANNA without regard to case, and not Bob or
        // Carl. Focus goes to row 2 (ANNA), the last match, not the first.
        DialogSeam::SetNextInput("an");
        Find<QPushButton>(*FFrm, "btnSearch")->click();
        // The last dialog shown is the input prompt, and its caption and label are checked.
        const auto asked = DialogSeam::Shown().back();
        QCOMPARE(asked.caption, QString("请输入抽奖显示内容"));
        QCOMPARE(asked.text, QString("关键字："));
        QCOMPARE(FFrm->FVST->FocusedRow(), 2);

        Find<QPushButton>(*FFrm, "btnSearch")->click(); // cancelled
        DialogSeam::SetNextInput("zzz");
        Find<QPushButton>(*FFrm, "btnSearch")->click(); // found nowhere
        // Neither the cancelled search nor the one without a hit moved the focus from row 2.
        QCOMPARE(FFrm->FVST->FocusedRow(), 2);
    }

    void exportsWriteWhatTheGridShows()
    {
        QVERIFY(InsertPrize("一等奖", 1, 1, "", "", 1));
        AddNames({"张三", "李四"});
        QVERIFY(ExecuteSQL("update tb_Name set PrizeID = 1 where Title = '李四'"));

        const QString all = FDir->filePath("all.txt");
        // The queued file name answers the save dialog. The text recorded for that dialog is the
        // name the window proposed.
        DialogSeam::SetNextFileName(all);
        Find<QPushButton>(*FFrm, "btnExportAll")->click();
        const QString proposed = DialogSeam::Shown().back().text;
        // The proposed name is the prefix followed by a stamp of four, two and two digits, an
        // underscore and six digits.
        QVERIFY2(QRegularExpression("^全部名单\\d{4}-\\d\\d-\\d\\d_\\d{6}$").match(proposed).hasMatch(),
                 qPrintable(proposed));
        // The header is compared as raw bytes, not as Unicode text, so the file's encoding is
        // checked as well. Each line ends with a tab and then CR LF.
        const QByteArray header =
            QByteArray("\xD0\xF2\xBA\xC5\t\xB3\xE9\xBD\xB1\xCF\xD4\xCA\xBE\xC4\xDA\xC8\xDD("
                       "\xB2\xBB\xC4\xDC\xD6\xD8\xB8\xB4)\t\xD6\xD0\xBD\xB1\xBD\xB1\xCF\xEE\t\r\n");
        // Each row is a number, a name and a prize, each followed by a tab. The first row's prize
        // cell is empty.
        QCOMPARE(ReadFile(all),
                 header + "1\t\xD5\xC5\xC8\xFD\t\t\r\n" + "2\t\xC0\xEE\xCB\xC4\t\xD2\xBB\xB5\xC8\xBD\xB1\t\r\n");

        const QString lucky = FDir->filePath("lucky.txt");
        DialogSeam::SetNextFileName(lucky);
        // The winners export proposes a name starting with 中奖名单, writes only the winner's row and
        // numbers it from 1.
        Find<QPushButton>(*FFrm, "btnExportLucky")->click();
        QVERIFY(DialogSeam::Shown().back().text.startsWith("中奖名单"));
        QCOMPARE(ReadFile(lucky), header + "1\t\xC0\xEE\xCB\xC4\t\xD2\xBB\xB5\xC8\xBD\xB1\t\r\n");
        QCOMPARE(FFrm->FVST->GetRowCount(), 1); // the grid shows the exported view
    }

    // "中奖奖项" holds a prize and nothing else: a voided winner is absent in a column of its own, on the
    // screen and in both kinds of export, and the column goes once nobody is absent.
    void absenceHasAColumnOfItsOwn()
    {
        QVERIFY(InsertPrize("一等奖", 2, 2, "", "", 1));
        AddNames({"张三", "李四", "王五"});
        QVERIFY(ExecuteSQL("update tb_Name set PrizeID = 1 where Title in ('张三', '李四')"));
        const qint64 lisi = QueryColumn("select id from tb_Name where Title = '李四'").value(0).toLongLong();
        // Voids 李四's win, given as id, name and prize.
        QVERIFY(VoidWinners({{lisi, "李四", "一等奖"}}));

        FFrm->show();
        // The voided winner's prize cell is empty, and the absence shows only in column 4.
        QCOMPARE(GridColumn(3), QStringList({"一等奖", "", ""}));
        QCOMPARE(GridColumn(4), QStringList({"", "缺席", ""}));
        // Rows read back from the sheet end at their last non-empty cell. That is why 王五 has two
        // cells and 张三 three.
        const TSheetRows expected = {{"序号", "抽奖显示内容(不能重复)", "中奖奖项", "缺席"},
                                     {"1", "张三", "一等奖"},
                                     {"2", "李四", "", "缺席"},
                                     {"3", "王五"}};
        DialogSeam::SetNextFileName(FDir->filePath("all.xlsx"));
        Find<QPushButton>(*FFrm, "btnExportAll")->click();
        QCOMPARE(ReadSheetFile(FDir->filePath("all.xlsx")), expected);
        DialogSeam::SetNextFileName(FDir->filePath("all.txt"));
        Find<QPushButton>(*FFrm, "btnExportAll")->click();
        // The text export, decoded as GB18030, keeps every cell of every row, including empty
        // ones, each followed by a tab.
        QCOMPARE(QStringDecoder("GB18030").decode(ReadFile(FDir->filePath("all.txt"))),
                 QString("序号\t抽奖显示内容(不能重复)\t中奖奖项\t缺席\t\r\n1\t张三\t一等奖\t\t\r\n"
                         "2\t李四\t\t缺席\t\r\n3\t王五\t\t\t\r\n"));

        // Nobody in the winners view is absent: its export is as it always was.
        const QString lucky = FDir->filePath("lucky.txt");
        // The winners view holds only 张三, so nobody is absent and its export has no absence
        // column.
        DialogSeam::SetNextFileName(lucky);
        Find<QPushButton>(*FFrm, "btnExportLucky")->click();
        QCOMPARE(QStringDecoder("GB18030").decode(ReadFile(lucky)),
                 QString("序号\t抽奖显示内容(不能重复)\t中奖奖项\t\r\n1\t张三\t一等奖\t\r\n"));

        // Restored from the full list, the absence column goes.
        Find<QPushButton>(*FFrm, "btnAllName")->click();
        // Row 1 in the full list is 李四. Restoring the absence leaves nobody absent, so the absence
        // column is hidden and leaves VisibleCaptions.
        FFrm->FVST->SelectNodeByIndex(1, true);
        Find<QPushButton>(*FFrm, "btnRestoreAbsent")->click();
        QCOMPARE(GridColumn(4), QStringList({"", "", ""}));
        QVERIFY(Find<TGridView>(*FFrm, "vst")->isColumnHidden(4));
        QCOMPARE(FFrm->FVST->VisibleCaptions(), QStringList({"序号", "抽奖显示内容(不能重复)", "中奖奖项"}));
    }

    // The filter shows one group; the selected rows are marked "不参加抽奖" and unmarked, the window says how
    // many are marked, and while names roll a mark is refused like every change of the draw.
    void groupsFilterTheListAndSelectedRowsAreLeftOut()
    {
        AddNames({"张三", "李四", "王五", "赵六"});
        const QStringList ids = QueryColumn("select id from tb_Name order by id");
        // Two participants join 研发部 and one joins 市场部; 赵六 has no group.
        QVERIFY(SetGroup(ids[0].toLongLong(), "研发部"));
        QVERIFY(SetGroup(ids[1].toLongLong(), "研发部"));
        QVERIFY(SetGroup(ids[2].toLongLong(), "市场部"));
        // Spying before the window is shown means every change of the draw pool in this test is
        // counted.
        QSignalSpy poolChanged(FFrm.get(), &TfrmName::drawPoolChanged);
        FFrm->show();
        auto *filter = Find<QComboBox>(*FFrm, "cbbGroupFilter");
        QStringList choices;
        for (int i = 0; i < filter->count(); ++i)
            choices << filter->itemText(i);
        // 全部分组 comes first, then each group with its head count. A participant without a group
        // gives no entry.
        QCOMPARE(choices, QStringList({"全部分组", "市场部（1 人）", "研发部（2 人）"}));
        // setCurrentIndex alone does not emit activated, which Qt emits only for user choices, so
        // the signal is emitted by hand to run the filter as a click would.
        const auto choose = [filter](int index) {
            filter->setCurrentIndex(index);
            Q_EMIT filter->activated(index);
        };
        // Index 2 is 研发部, which shows 张三 and 李四.
        choose(2);
        QCOMPARE(GridColumn(2), QStringList({"张三", "李四"}));
        QCOMPARE(Find<QGroupBox>(*FFrm, "gbName")->title(), QString("已录入名单 - 共 2 个参选人"));

        auto *lblLeftOut = Find<QLabel>(*FFrm, "lblLeftOut");
        QCOMPARE(lblLeftOut->text(), QString("不参加抽奖：0 人"));
        // Selecting every shown row and leaving them out marks both in tb_NameInfo. The label and
        // column 7 follow.
        Find<TGridView>(*FFrm, "vst")->selectAll();
        Find<QPushButton>(*FFrm, "btnLeaveOut")->click();
        QCOMPARE(QueryColumn("select n.Title from tb_Name n join tb_NameInfo i on i.NameID = n.id"
                             " where i.LeftOut <> 0 order by n.id"),
                 QStringList({"张三", "李四"}));
        QCOMPARE(lblLeftOut->text(), QString("不参加抽奖：2 人"));
        QCOMPARE(GridColumn(7), QStringList({"不参加", "不参加"}));
        QCOMPARE(filter->currentText(), QString("研发部（2 人）")); // the filter stays
        // The pair of marks made with one click gives a single pool change.
        QCOMPARE(poolChanged.count(), 1);

        // BeginDraw puts the draw into its rolling state, and the next unmark is refused with
        // exactly one dialog. The left-out count stays 2 until the status is set to pause.
        TDrawSession rolling;
        rolling.BeginDraw();
        DialogSeam::ClearShown();
        FFrm->FVST->SelectNodeByIndex(0, true);
        Find<QPushButton>(*FFrm, "btnTakePart")->click();
        QCOMPARE(DialogSeam::Shown().size(), size_t(1));
        QCOMPARE(DialogSeam::Shown().back().text, TDrawSession::RollingRefusal());
        QCOMPARE(LeftOutCount(), 2);
        rolling.SetStatus(TDrawSession::GamePause);

        // With the draw paused, 张三 (still selected at row 0) is taken back into the draw.
        Find<QPushButton>(*FFrm, "btnTakePart")->click();
        QCOMPARE(LeftOutCount(), 1);
        QCOMPARE(lblLeftOut->text(), QString("不参加抽奖：1 人"));
        // Added while the group is shown: the newcomer is one of it.
        Find<QPushButton>(*FFrm, "btnAdd")->click();
        // The new row gets the group being shown, as column 6 shows 研发部 for 钱七 in the full list.
        FFrm->vstNewText(2, 2, "钱七");
        QCOMPARE(GridColumn(2), QStringList({"张三", "李四", "钱七"}));
        QCOMPARE(FFrm->FVST->FocusedRow(), 2);
        // Index 0 shows everyone in entry order. Of the marks, only 李四's is left.
        choose(0);
        QCOMPARE(GridColumn(2), QStringList({"张三", "李四", "王五", "赵六", "钱七"}));
        QCOMPARE(GridColumn(6), QStringList({"研发部", "研发部", "市场部", "", "研发部"}));
        QCOMPARE(GridColumn(7), QStringList({"", "不参加", "", "", ""}));
    }

    // Work numbers and groups are typed into their cells once the columns are shown; a work number is one
    // person's only.
    void workNumbersAndGroupsAreEditedInTheGrid()
    {
        AddNames({"张三", "李四"});
        FFrm->show();
        // The work number and group columns stay hidden until the box is checked.
        QCOMPARE(FFrm->FVST->VisibleCaptions(), QStringList({"序号", "抽奖显示内容(不能重复)", "中奖奖项"}));
        Find<QCheckBox>(*FFrm, "chkShowInfo")->setChecked(true);
        QCOMPARE(FFrm->FVST->VisibleCaptions(),
                 QStringList({"序号", "抽奖显示内容(不能重复)", "中奖奖项", "工号", "分组"}));
        // Row 0's work number is typed with spaces around it and shows as "1001", so the value is
        // trimmed.
        FFrm->vstNewText(0, 5, " 1001 ");
        FFrm->vstNewText(0, 6, "研发部");
        DialogSeam::ClearShown();
        // The same number on row 1 matches the trimmed one and is refused with exactly one dialog.
        // Row 1's cells stay empty.
        FFrm->vstNewText(1, 5, "1001");
        QCOMPARE(DialogSeam::Shown().size(), size_t(1));
        QCOMPARE(DialogSeam::Shown().back().text, QString("工号已存在！"));
        QCOMPARE(GridColumn(5), QStringList({"1001", ""}));
        QCOMPARE(GridColumn(6), QStringList({"研发部", ""}));
        // The filter now holds 全部分组 and the one group 研发部.
        QCOMPARE(Find<QComboBox>(*FFrm, "cbbGroupFilter")->count(), 2);
        QCOMPARE(StoredTitles(), QStringList({"张三", "李四"}));
    }

    // Work numbers, groups and marks go into both kinds of export only when somebody has them, each column on
    // its own: a plain list exports byte for byte as before, even with the empty columns shown.
    void exportsCarryWorkNumbersGroupsAndMarksOnlyWhenAnybodyHasThem()
    {
        // what names the case and the export files; give fills in the first participant's data;
        // text is the expected text export.
        struct Case {
            const char *what;
            std::function<void(qint64)> give; // to the first participant
            QString text;
        };
        // With nothing given, the plain three columns remain. A work number adds only 工号. A group
        // and a mark add 分组 and 不参加抽奖 but not 工号, so each column is decided on its own.
        const Case cases[] = {
            {"nobody has any", [](qint64) {},
             "序号\t抽奖显示内容(不能重复)\t中奖奖项\t\r\n1\t张三\t\t\r\n2\t李四\t\t\r\n"},
            {"a work number", [](qint64 id) { QVERIFY(SetWorkID(id, "1001")); },
             "序号\t抽奖显示内容(不能重复)\t中奖奖项\t工号\t\r\n1\t张三\t\t1001\t\r\n2\t李四\t\t\t\r\n"},
            {"a group and a mark",
             [](qint64 id) {
                 QVERIFY(SetGroup(id, "研发部"));
                 QVERIFY(SetLeftOut({id}, true));
             },
             "序号\t抽奖显示内容(不能重复)\t中奖奖项\t分组\t不参加抽奖\t\r\n1\t张三\t\t研发部\t不参加\t\r\n"
             "2\t李四\t\t\t\t\r\n"},
        };
        // The info columns are shown for every case, yet the first case still exports without
        // them.
        Find<QCheckBox>(*FFrm, "chkShowInfo")->setChecked(true);
        for (const Case &c : cases) {
            // Each case starts from an empty table, and min(id) is then 张三.
            QVERIFY(ExecuteSQL("delete from tb_Name"));
            AddNames({"张三", "李四"});
            c.give(QueryColumn("select min(id) from tb_Name").value(0).toLongLong());
            const QString txt = FDir->filePath(QString("%1.txt").arg(c.what));
            DialogSeam::SetNextFileName(txt);
            Find<QPushButton>(*FFrm, "btnExportAll")->click();
            QCOMPARE(QStringDecoder("GB18030").decode(ReadFile(txt)), c.text);
            const QString xlsx = FDir->filePath(QString("%1.xlsx").arg(c.what));
            DialogSeam::SetNextFileName(xlsx);
            Find<QPushButton>(*FFrm, "btnExportAll")->click();
            TSheetRows expected;
            // Builds the sheet rows expected from the text. For example, "1\t张三\t\t" splits into
            // "1", "张三", "", "". Dropping the last cell gives three, and dropping trailing empties
            // leaves "1", "张三".
            for (const QString &line : c.text.split("\r\n", Qt::SkipEmptyParts)) {
                QStringList cells = line.split('\t');
                cells.removeLast(); // the line's closing TAB
                while (!cells.isEmpty() && cells.back().isEmpty())
                    cells.removeLast(); // the reader leaves out empty cells at a row's end
                expected << cells;
            }
            QCOMPARE(ReadSheetFile(xlsx), expected);
            // The grid keeps the columns the operator asked for.
            QVERIFY(FFrm->FVST->ColumnVisible(5));
        }
    }

    // Who signed in from a phone shows in a column of its own with the time, and the title counts them;
    // both kinds of export carry the column. An ordinary list has neither (see the export test above).
    void signInsHaveAColumnAndTheirCounts()
    {
        AddNames({"张三", "李四", "王五"});
        // A single sign-in, for 李四 only.
        QVERIFY(ExecuteSQL("insert into tb_SignIn (NameID, Time, Device) select id, '2024-01-26 18:05:09', "
                           "'0123456789abcdef0123456789abcdef' from tb_Name where Title = '李四'"));
        FFrm->show();
        // Column 8 shows the sign-in time, and the title adds signed-in against total.
        QCOMPARE(GridColumn(8), QStringList({"", "2024-01-26 18:05:09", ""}));
        QCOMPARE(Find<QGroupBox>(*FFrm, "gbName")->title(), QString("已录入名单 - 共 3 个参选人，已签到 1 / 3 人"));
        // 签到 is visible only because somebody has signed in.
        QCOMPARE(FFrm->FVST->VisibleCaptions(), QStringList({"序号", "抽奖显示内容(不能重复)", "中奖奖项", "签到"}));

        DialogSeam::SetNextFileName(FDir->filePath("all.xlsx"));
        Find<QPushButton>(*FFrm, "btnExportAll")->click();
        // 李四's sheet row has an empty prize cell before the time. The other rows end after the
        // name.
        QCOMPARE(ReadSheetFile(FDir->filePath("all.xlsx")),
                 TSheetRows({{"序号", "抽奖显示内容(不能重复)", "中奖奖项", "签到"},
                             {"1", "张三"},
                             {"2", "李四", "", "2024-01-26 18:05:09"},
                             {"3", "王五"}}));
        DialogSeam::SetNextFileName(FDir->filePath("all.txt"));
        Find<QPushButton>(*FFrm, "btnExportAll")->click();
        QCOMPARE(QStringDecoder("GB18030").decode(ReadFile(FDir->filePath("all.txt"))),
                 QString("序号\t抽奖显示内容(不能重复)\t中奖奖项\t签到\t\r\n1\t张三\t\t\t\r\n"
                         "2\t李四\t\t2024-01-26 18:05:09\t\r\n3\t王五\t\t\t\r\n"));
    }

    // "清空签到" asks (No unless Yes), copies the database first and writes its line in the record; the
    // column and the counts go with the record.
    void clearingSignInsAsksCopiesAndIsRecorded()
    {
        AddNames({"张三", "李四", "王五"});
        // Two of the three participants sign in, so each question names 2 people.
        QVERIFY(ExecuteSQL("insert into tb_SignIn (NameID, Time, Device) select id, '2024-01-26 18:05:09', '' "
                           "from tb_Name where Title <> '王五'"));
        FFrm->show();
        const QDir backups(FDir->filePath("Data/备份"));
        // One click: the answer, then the expected sign-in count, number of copies and record
        // lines. The values are cumulative over the ordered cases.
        struct Case {
            bool answer;
            const char *signedIn;
            qsizetype copies;
            QStringList record;
        };
        // No keeps both sign-ins, with no copy and no record. Yes clears them, makes one copy and
        // records "清空签到:2 人".
        const Case cases[] = {
            {false, "2", 0, {}},
            {true, "0", 1, {"清空签到:2 人"}},
        };
        for (const Case &c : cases) {
            // A fresh spy per case counts only that click's emission.
            QSignalSpy poolChanged(FFrm.get(), &TfrmName::drawPoolChanged);
            DialogSeam::ClearShown();
            DialogSeam::SetNextAnswer(c.answer);
            Find<QPushButton>(*FFrm, "btnCleanSignIn")->click();
            QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Confirm),
                     QStringList{"将清空全部签到记录（2 人），且不能恢复，是否继续清空？"});
            QCOMPARE(QueryColumn("select count(*) from tb_SignIn"), QStringList{c.signedIn});
            QCOMPARE(backups.entryList(QDir::Files).size(), c.copies);
            QCOMPARE(QueryColumn("select Kind || ':' || Names from tb_DrawRecord"), c.record);
            // The draw screen hears of a clearing (its pool of the signed-in, its sign-in count).
            QCOMPARE(poolChanged.count(), c.answer ? 1 : 0);
        }
        // The names survive the clearing. The title drops its sign-in part and column 8 is hidden
        // again.
        QCOMPARE(QueryColumn("select count(*) from tb_Name"), QStringList{"3"});
        QCOMPARE(Find<QGroupBox>(*FFrm, "gbName")->title(), QString("已录入名单 - 共 3 个参选人"));
        QVERIFY(Find<TGridView>(*FFrm, "vst")->isColumnHidden(8));
        QVERIFY(FSqlErrors.isEmpty());
    }

    // Wherever the focus is: on the grid, and in a name being edited, whose editor would take the key.
    void escapeCloses()
    {
        AddNames({"Tom"});
        auto *vst = Find<TGridView>(*FFrm, "vst");
        FFrm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FFrm.get()));
        // Escape on the grid hides the window.
        QTest::keyClick(vst, Qt::Key_Escape);
        QVERIFY(!FFrm->isVisible());

        FFrm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FFrm.get()));
        const QModelIndex name = vst->model()->index(0, 2);
        // A click on the name opens its editor. Escape there hides the window as well, and the
        // name is not stored.
        QTest::mouseClick(vst->viewport(), Qt::LeftButton, {}, vst->visualRect(name).center());
        auto *editor = qobject_cast<QLineEdit *>(vst->indexWidget(name));
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!FFrm->isVisible());
        QCOMPARE(QueryColumn("select Title from tb_Name"), QStringList({"Tom"})); // nothing stored
    }
};

int main(int argc, char *argv[])
{
    // Widgets need a QApplication. qExec runs the private slots in order, calling init before and
    // cleanup after each one.
    QApplication app(argc, argv);
    NameFrmTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "NameFrmTest.moc"
