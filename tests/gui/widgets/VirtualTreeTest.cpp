// The grid adapter over a real table view: rows and cells, header-click sorting with the mouse, the
// re-sort at the end of an update, selection, in-place editing and the text export.

#include "core/people/SheetReader.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/uVirtualTreeHelper.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

// Each test gets a fresh view, adapter and model tester from init, with four columns of which the
// second is hidden; cleanup destroys them again.
class VirtualTreeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TGridView> FView;
    std::unique_ptr<TVirtualTreeAdapter> FGrid;
    // Watches the view's model and fails the current test on any inconsistent signal or index the
    // adapter produces.
    std::unique_ptr<QAbstractItemModelTester> FTester;

    // Columns as the participant list has them: number, hidden id, name, prize.
    void Fill(const QList<QStringList> &rows)
    {
        // Clear first, so each Fill replaces the rows. The cells are set inside one update
        // bracket, so any re-sort by the chosen column happens once, at EndUpdate.
        FGrid->Clear();
        FGrid->BeginUpdate();
        // All rows are added at once; a row given fewer texts than columns leaves the rest empty,
        // as GetCell(3, 1) shows in cellsAndRows.
        FGrid->AddRow(static_cast<int>(rows.size()));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                FGrid->SetCell(c, r, rows[r][c]);
        FGrid->EndUpdate();
    }

    QStringList ColumnTexts(int column) const
    {
        QStringList texts;
        for (int r = 0; r < FGrid->GetRowCount(); ++r)
            texts << FGrid->GetCell(column, r);
        return texts;
    }

    void ClickHeader(int column, Qt::MouseButton button = Qt::LeftButton)
    {
        QHeaderView *header = FView->horizontalHeader();
        // Clicks the middle of the section in viewport coordinates, so the click lands on that
        // section wherever the header is scrolled.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), button, {}, QPoint(x, header->height() / 2));
    }

    // The open in-place editor of a cell (closed editors linger until deleted).
    QLineEdit *Editor(int row, int column) const
    {
        // Looks up the widget placed on that exact cell's index, so an editor open on another cell
        // is not found.
        return qobject_cast<QLineEdit *>(FView->indexWidget(FView->model()->index(row, column)));
    }

    QList<int> SelectedRows() const
    {
        QList<int> rows;
        for (const QModelIndex &i : FView->selectionModel()->selectedRows())
            rows << i.row();
        // selectedRows comes in selection order; sorting makes comparisons independent of it.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

private Q_SLOTS:
    void init()
    {
        DialogSeam::SetCapturing(true);
        FView = std::make_unique<TGridView>();
        FView->resize(600, 300);
        FGrid = std::make_unique<TVirtualTreeAdapter>(FView.get(), true);
        // Attached before the columns are added, so the column inserts of init are checked too.
        FTester = std::make_unique<QAbstractItemModelTester>(FView->model(),
                                                             QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Columns are added inside one update bracket; the third argument decides visibility, as
        // the hidden id column shows.
        FGrid->BeginUpdate();
        FGrid->AddColumn("序号", 70, true);
        FGrid->AddColumn("id", 30, false);
        FGrid->AddColumn("抽奖显示内容(不能重复)", 300, true);
        FGrid->AddColumn("中奖奖项", 150, true);
        FGrid->EndUpdate();
        FView->show();
        // Header clicks and cell clicks need a mapped window with real geometry, so each test
        // waits until it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(FView.get()));
    }

    void cleanup()
    {
        // Destroyed in reverse order of creation, so neither the tester nor the adapter outlives
        // the view and its model.
        FTester.reset();
        FGrid.reset();
        FView.reset();
    }

    void cellsAndRows()
    {
        Fill({{"1", "7", "张三"}, {"2", "8", "李四"}});
        QCOMPARE(FGrid->GetRowCount(), 2);
        QCOMPARE(FGrid->GetCell(2, 1), QString("李四"));
        // A cell never set reads as an empty string.
        QCOMPARE(FGrid->GetCell(3, 1), QString());
        QCOMPARE(FView->model()->data(FView->model()->index(0, 2)).toString(), QString("张三"));
        QVERIFY(FView->isColumnHidden(1));

        // Each of the three writes below is dropped, as the unchanged column 2 shows; a row equal
        // to the count is not appended.
        FGrid->SetCell(51, 0, "x"); // beyond the record
        FGrid->SetCell(2, 2, "x");  // a position equal to the row count
        FGrid->SetCell(2, -1, "x");
        QCOMPARE(ColumnTexts(2), QStringList({"张三", "李四"}));
        // Column 50 is accepted and read back through Row(0)->Value, so a record holds slots 0 to
        // 50 whatever the number of columns.
        FGrid->SetCell(50, 0, "last"); // the record's last text, without a column
        QCOMPARE(FGrid->Row(0)->Value(50), QString("last"));

        // A row added after Fill starts empty.
        FGrid->AddRow(1);
        QCOMPARE(FGrid->GetCell(2, 2), QString());
        FGrid->Clear();
        QCOMPARE(FGrid->GetRowCount(), 0);
        // Row gives null rather than failing for a row that no longer exists.
        QCOMPARE(FGrid->Row(0), nullptr);
    }

    void headerClicksSortAndFlipTheDirection()
    {
        // The expected orders show numbers compared by value, 9 before 10 ascending, and placed
        // before letters.
        Fill({{"1", "", "10"}, {"2", "", "9"}, {"3", "", "b"}, {"4", "", "A"}});
        ClickHeader(2); // first click: descending
        QCOMPARE(ColumnTexts(2), QStringList({"b", "A", "10", "9"}));
        QCOMPARE(FView->horizontalHeader()->sortIndicatorSection(), 2);
        QCOMPARE(FView->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        ClickHeader(2);
        QCOMPARE(ColumnTexts(2), QStringList({"9", "10", "A", "b"}));
        QCOMPARE(ColumnTexts(0), QStringList({"2", "1", "4", "3"})); // row numbers travel with their rows
        ClickHeader(0);                                              // another column: the direction flips again
        QCOMPARE(ColumnTexts(0), QStringList({"4", "3", "2", "1"}));
        QCOMPARE(FView->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

        ClickHeader(2, Qt::RightButton); // other buttons change nothing
        ClickHeader(2, Qt::MiddleButton);
        QCOMPARE(ColumnTexts(0), QStringList({"4", "3", "2", "1"}));
        // SortColumn still names column 0 from the last left click.
        QCOMPARE(FGrid->SortColumn(), 0);
    }

    void reloadComesOutInTheChosenOrder()
    {
        Fill({{"1", "", "b"}, {"2", "", "c"}});
        ClickHeader(2); // descending by name
        // The second Fill reloads the rows; EndUpdate re-sorts them by the remembered column and
        // direction, so a, c, b come out as c, b, a.
        Fill({{"1", "", "a"}, {"2", "", "c"}, {"3", "", "b"}});
        QCOMPARE(ColumnTexts(2), QStringList({"c", "b", "a"}));
        FGrid->BeginUpdate(); // nested brackets: only the outermost end sorts
        FGrid->BeginUpdate();
        FGrid->AddRow(1);
        FGrid->SetCell(2, 3, "z");
        // The inner EndUpdate leaves z at its appended row 3; only the outer one moves it to the
        // top.
        FGrid->EndUpdate();
        QCOMPARE(FGrid->GetCell(2, 3), QString("z"));
        FGrid->EndUpdate();
        QCOMPARE(ColumnTexts(2), QStringList({"z", "c", "b", "a"}));
    }

    void withoutSortingRowsStayInFillOrder()
    {
        // With sorting off, a header click neither sorts nor sets an indicator, and reloads keep
        // fill order.
        FGrid->SetIsSort(false);
        Fill({{"1", "", "b"}, {"2", "", "a"}});
        ClickHeader(2);
        Fill({{"1", "", "b"}, {"2", "", "a"}, {"3", "", "c"}});
        QCOMPARE(ColumnTexts(2), QStringList({"b", "a", "c"}));
        QCOMPARE(FView->horizontalHeader()->sortIndicatorSection(), -1);
    }

    void selectionAndLookup()
    {
        Fill({{"1", "", "xAB"}, {"2", "", "ab"}, {"3", "", "c"}});
        // Matching is on the whole cell, since xAB does not match ab; the third argument chooses
        // case sensitivity, as AB finds row 1 only when it is false. An empty text and a column
        // past the record both give -1.
        QCOMPARE(FGrid->GetNodeIndexByText(2, "ab", true), 1);
        QCOMPARE(FGrid->GetNodeIndexByText(2, "AB", false), 1);
        QCOMPARE(FGrid->GetNodeIndexByText(2, "", true), -1);
        QCOMPARE(FGrid->GetNodeIndexByText(51, "ab", true), -1);

        // The flag selects (true) or deselects (false) the row and moves focus to it; the
        // out-of-range indexes -1 and 3 change neither selection nor focus.
        FGrid->SelectNodeByIndex(0, true);
        FGrid->SelectLastNode();
        QCOMPARE(FGrid->FocusedRow(), 2);
        QCOMPARE(SelectedRows(), QList<int>({0, 2})); // earlier selections stay
        FGrid->SelectNodeByIndex(-1, true);
        FGrid->SelectNodeByIndex(3, true);
        QCOMPARE(FGrid->FocusedRow(), 2);
        FGrid->SelectNodeByIndex(0, false);
        QCOMPARE(SelectedRows(), QList<int>({2}));
        QCOMPARE(FGrid->FocusedRow(), 0);

        // Sorting keeps the selection on its row.
        ClickHeader(2); // descending: xAB, c, ab
        // The selected c moved from row 2 to row 1 together with its cells.
        QCOMPARE(SelectedRows(), QList<int>({1}));
        QCOMPARE(FGrid->GetCell(2, 1), QString("c"));

        FGrid->Clear();
        FGrid->SelectLastNode(); // empty: nothing
        QCOMPARE(FGrid->FocusedRow(), -1);
    }

    void editingAsksTheWindowAndReportsOnlyChangedText()
    {
        Fill({{"1", "", "Tom"}});
        QList<QPair<int, QString>> committed;
        // This handler only records the text, so nothing writes the typed text back to the cell.
        FGrid->OnNewText = [&](int, int column, const QString &text) { committed.append({column, text}); };
        // OnEditing is asked for each cell before an editor opens; only the name column is allowed
        // here.
        FView->OnEditing = [](int, int column) { return column == 2; };

        QVERIFY(!FView->EditCell(0, 0)); // refused
        QVERIFY(!FView->findChild<QLineEdit *>());

        QVERIFY(FView->EditCell(0, 2));
        auto *editor = Editor(0, 2);
        QVERIFY(editor);
        QCOMPARE(editor->text(), QString("Tom"));
        QTest::keyClick(editor, Qt::Key_Return); // closed without typing: nothing committed
        // processEvents lets the editor close and any commit arrive before the check that none
        // came.
        QCoreApplication::processEvents();
        QVERIFY(committed.isEmpty());

        QVERIFY(FView->EditCell(0, 2));
        editor = Editor(0, 2);
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, "my");
        QTest::keyClick(editor, Qt::Key_Return);
        // The commit may arrive after the key event returns, so the check waits for it.
        QTRY_COMPARE(committed.size(), 1);
        QCOMPARE(committed[0], qMakePair(2, QString("Tommy")));
        QCOMPARE(FGrid->GetCell(2, 0), QString("Tom")); // the handler decides what is stored

        // Typed back to the same text still counts as changed.
        QVERIFY(FView->EditCell(0, 2));
        editor = Editor(0, 2);
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, "m");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(committed.size(), 2);
        QCOMPARE(committed[1].second, QString("Tom"));
    }

    void slowSecondClickOpensTheEditor()
    {
        Fill({{"1", "", "张三"}});
        FView->OnEditing = [](int, int column) { return column == 2; };
        // The cell's centre, in the viewport coordinates that visualRect uses.
        const QPoint cell = FView->visualRect(FView->model()->index(0, 2)).center();
        QTest::mouseClick(FView->viewport(), Qt::LeftButton, {}, cell);
        QVERIFY(!Editor(0, 2)); // the first click only focuses
        QTest::mouseClick(FView->viewport(), Qt::LeftButton, {}, cell);
        // Half a second is still inside the edit delay, so no editor yet; it must then appear
        // within two further seconds.
        QTest::qWait(500);
        QVERIFY(!Editor(0, 2)); // not before the edit delay
        QTRY_VERIFY_WITH_TIMEOUT(Editor(0, 2), 2000);
    }

    void exportWritesTheVisibleColumns()
    {
        // The second row holds a character beyond the basic plane, a tab and an emoji, plus an
        // empty prize; the hidden id column stays out of the file.
        Fill({{"1", "7", "张三", "一等奖"}, {"2", "8", "A𠀀B\t😀", ""}});
        QTemporaryDir dir;
        const QString path = dir.filePath("名单.txt");
        // The seam answers the save dialog with this path instead of showing it.
        DialogSeam::SetNextFileName(path);
        ExportToTxt(*FGrid, "全部名单2018-05-20_093015");
        QCOMPARE(DialogSeam::Shown().back().kind, DialogSeam::TKind::SaveFile);
        // The save dialog's file filters are recorded as its caption, and the suggested name as
        // its text.
        QCOMPARE(DialogSeam::Shown().back().caption, QString("txt文件(*.txt);;Excel 工作簿 (*.xlsx)"));
        QCOMPARE(DialogSeam::Shown().back().text, QString("全部名单2018-05-20_093015"));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Byte-exact expectation: a header line of the three visible columns, then each row's
        // cells, each cell followed by a tab and each line closed by CR LF, with the texts encoded
        // as the bytes below.
        const QByteArray expected =
            QByteArray("\xD0\xF2\xBA\xC5\t") // 序号
            + QByteArray("\xB3\xE9\xBD\xB1\xCF\xD4\xCA\xBE\xC4\xDA\xC8\xDD(\xB2\xBB\xC4\xDC\xD6\xD8\xB8\xB4)\t") +
            QByteArray("\xD6\xD0\xBD\xB1\xBD\xB1\xCF\xEE\t\r\n") // 中奖奖项
            + QByteArray("1\t\xD5\xC5\xC8\xFD\t\xD2\xBB\xB5\xC8\xBD\xB1\t\r\n") +
            QByteArray("2\tA\x95\x32\x82\x36"
                       "B \x94\x39\xFC\x36\t\t\r\n"); // the TAB inside the name is written as a blank
        QCOMPARE(file.readAll(), expected);
        file.close();

        // Sorted on screen, sorted in the file.
        ClickHeader(0);
        DialogSeam::SetNextFileName(path);
        // The file now exists, so the export asks before overwriting, and the queued Yes lets it
        // through.
        DialogSeam::SetNextAnswer(true);
        ExportToTxt(*FGrid, "x");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // lines[0] is the header; after a descending click on column 0, the row numbered 2 comes
        // first.
        QVERIFY(lines[1].startsWith("2\t"));
        QVERIFY(lines[2].startsWith("1\t"));
    }

    // The workbook choice of the same dialog: the same visible columns and header, rows in display
    // order, every cell a text; an existing workbook is replaced only after Yes.
    void exportAsWorkbook()
    {
        // 0012 must keep its leading zeros, since every cell is stored as text.
        Fill({{"1", "7", "0012", "一等奖"}, {"2", "8", "张\t三", ""}, {"10", "9", "😀", "二等奖"}});
        ClickHeader(0); // descending: 10, 2, 1
        QTemporaryDir dir;
        const QString path = dir.filePath("名单.xlsx");
        DialogSeam::SetNextFileName(path);
        // The .xlsx name chosen in the dialog makes this call write a workbook instead of text.
        ExportToTxt(*FGrid, "全部名单");
        // The tab inside a name becomes a blank here too, and the empty prize leaves that row one
        // cell short.
        const TSheetRows expected = {{"序号", "抽奖显示内容(不能重复)", "中奖奖项"},
                                     {"10", "😀", "二等奖"},
                                     {"2", "张 三"},
                                     {"1", "0012", "一等奖"}};
        QCOMPARE(ReadSheetFile(path), expected);

        DialogSeam::SetNextFileName(path);
        DialogSeam::SetNextAnswer(false);
        // An empty grid written over the workbook leaves only the header row, which shows whether
        // the overwrite went through.
        Fill({});
        ExportToTxt(*FGrid, "x");
        QCOMPARE(ReadSheetFile(path), expected); // No: untouched
        DialogSeam::SetNextFileName(path);
        DialogSeam::SetNextAnswer(true);
        ExportToTxt(*FGrid, "x");
        QCOMPARE(ReadSheetFile(path), TSheetRows({expected[0]}));

        DialogSeam::SetNextFileName(dir.filePath("no/such/folder/x.xlsx"));
        // A folder that does not exist makes the workbook export throw EInOutError.
        QVERIFY_THROWS_EXCEPTION(EInOutError, ExportToTxt(*FGrid, "x"));
    }

    void exportCancelledOrNotOverwrittenWritesNothing()
    {
        Fill({{"1", "7", "张三"}});
        QTemporaryDir dir;
        const QString path = dir.filePath("old.txt");
        ExportToTxt(*FGrid, "x"); // no file name queued: the dialog is cancelled
        QVERIFY(!QFile::exists(path));

        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("keep\r\n\x01");
        old.close();
        // The recorded boxes are cleared so that back() is the overwrite question of this export.
        DialogSeam::ClearShown();
        DialogSeam::SetNextFileName(path);
        DialogSeam::SetNextAnswer(false);
        ExportToTxt(*FGrid, "x");
        QCOMPARE(DialogSeam::Shown().back().kind, DialogSeam::TKind::Confirm);
        QCOMPARE(DialogSeam::Shown().back().text, QString("该文件已经存在，要覆盖吗？"));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("keep\r\n\x01"));
    }

    void exportOfAnEmptyGridAndToAnUnwritablePlace()
    {
        QTemporaryDir dir;
        DialogSeam::SetNextFileName(dir.filePath("empty.txt"));
        ExportToTxt(*FGrid, "x");
        QFile file(dir.filePath("empty.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // One newline: the header line is written even when there are no rows.
        QCOMPARE(file.readAll().count('\n'), 1); // the header line only

        DialogSeam::SetNextFileName(dir.filePath("no/such/folder/x.txt"));
        bool raised = false;
        try {
            ExportToTxt(*FGrid, "x");
        } catch (const EInOutError &e) {
            // The error message names the file that could not be written.
            raised = QString::fromUtf8(e.what()).contains("x.txt");
        }
        QVERIFY(raised);
    }

    // A disk that fills up during the export (here: the process may write only 4 KB) leaves the previous
    // export as it was, and says so.
    void anExportOntoAFullDiskKeepsTheOldFile()
    {
        QList<QStringList> rows;
        // 3000 rows make the file far larger than the child's 4096-byte limit.
        for (int i = 0; i < 3000; ++i)
            rows << QStringList{QString::number(i), QString::number(i), QStringLiteral("参选人%1").arg(i), ""};
        Fill(rows);
        QTemporaryDir dir;
        const QString path = dir.filePath("名单.txt");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the previous export\r\n");
        old.close();

        // The child takes the file-size limit so this process keeps writing freely; its exit code
        // carries the result, since checks in the child cannot report to QtTest.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            DialogSeam::SetNextFileName(path);
            DialogSeam::SetNextAnswer(true); // overwrite
            // said becomes true only when EInOutError carries the expected message; any other
            // outcome exits with 1.
            bool said = false;
            try {
                ExportToTxt(*FGrid, "x");
            } catch (const EInOutError &e) {
                said = QString::fromUtf8(e.what()).contains("原来的文件没有改变");
            }
            ::_exit(said ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Both a normal exit and status 0 are required, so death by a signal also fails here.
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the previous export\r\n"));
        // Only the target remains, so anything the export wrote beside it was removed after the
        // failure.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"名单.txt"}); // no side file left
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    VirtualTreeTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "VirtualTreeTest.moc"
