// The prize list window over a real database and settings file in a temporary program folder: the
// list, the three options, moving, deleting and clearing, messages, keys and the layout on resize.

#include "gui/prizes/PrizeFrm.h"
#include "QueryHelpers.h"
#include "core/data/LuckyHelper.h"
#include "core/data/SqliteHelper.h"
#include "core/settings/IniHelper.h"
#include "gui/FindControl.h"
#include "gui/WindowFolder.h"
#include "gui/prizes/PrizeEditFrm.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/FormHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Sentinel that Stored returns when the key is absent from [Main]. It lets a test tell a key that
// was never written apart from one written empty, so it must differ from every value the window
// writes.
const QString Missing = QStringLiteral("<missing>");

// Reads one key of the [Main] section from the same settings file that ConfigPath names. The tests
// write through ConfigPath and read back here, so both must resolve to one file.
QString Stored(const QString &key)
{
    return ReadIniString(QStringLiteral("Main"), key, Missing, QStringLiteral("Data/Config.ini"));
}

// Adds a prize at the end of the drawing list and returns its id.
QString AddPrizeRecord(const QString &title, int allNum = 3, int perNum = 1)
{
    // The new prize takes the next Sort value, so it lands at the end of the drawing order. In
    // gridShowsEveryPrizeInDrawingOrderWithItsWinners the second prize added shows Sort 2 in the
    // grid.
    const int sort = GetNextValue(QStringLiteral("tb_Prize"), QStringLiteral("Sort"));
    // The prize name is the title with "品" appended and the picture is the title plus ".png". The
    // grid test expects exactly these texts. A failed insert returns an empty id.
    if (!InsertPrize(title, allNum, perNum, title + "品", title + ".png", sort))
        return {};
    // The id is taken as max(id), which relies on the row just inserted holding the largest id.
    return QueryTable(QStringLiteral("select max(id) as id from tb_Prize"))->GetFieldValByName(QStringLiteral("id"));
}

// Adds a participant, then marks them as a winner by setting PrizeID. The name goes through
// QuotedStr, while the id is pasted in as a bare number.
void AddWinner(const QString &name, const QString &prizeId)
{
    InsertName(name);
    ExecuteSQL(QStringLiteral("update tb_Name set PrizeID = %1 where Title = %2").arg(prizeId, QuotedStr(name)));
}

// Titles in drawing order. The grid and the move tests are compared against this order.
QStringList PrizeTitles()
{
    return QueryColumn(QStringLiteral("select Title from tb_Prize order by Sort"));
}

// With no id this counts every winner (any non-null PrizeID). With an id it counts only that
// prize's winners. The count comes back as the first cell's text and is turned into an int.
int WinnerCount(const QString &prizeId = QString())
{
    const QString where = prizeId.isEmpty() ? QStringLiteral("PrizeID is not null") : "PrizeID = " + prizeId;
    return QueryColumn("select count(*) from tb_Name where " + where).value(0).toInt();
}

// Makes every change of a winner fail, as a locked or damaged table would.
void BreakWinnerUpdates()
{
    // The trigger aborts every UPDATE of tb_Name with the text 'winners are locked', which a test
    // later looks for in the shown message. It must be created after AddWinner, because AddWinner
    // itself updates tb_Name.
    QVERIFY(ExecuteSQL(QStringLiteral("create trigger no_winner_updates before update on tb_Name "
                                      "begin select raise(abort, 'winners are locked'); end")));
}

} // namespace

// Each test slot gets a fresh program folder from init. The window is built lazily by Frm, so a
// test can fill the database or settings file before the window's first load.
class PrizeFrmTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TWindowFolder> FDir;
    // Owned here. It is created on the first call to Frm and destroyed in cleanup before the
    // folder it reads from.
    std::unique_ptr<TFrmPrize> FFrm;

    // Absolute path of the file that Stored reads through its relative path.
    QString ConfigPath() const { return FDir->path() + "/Data/Config.ini"; }

    // Replaces the whole settings file with exactly these bytes. Comparing the write size catches
    // a partial write before the window reads it.
    void WriteConfig(const QByteArray &content)
    {
        QFile file(ConfigPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }

    // The first call creates the window, so every prize and setting added before that call is in
    // its initial load; rows added later appear only after a refresh. The editor is parented to
    // the window, so it dies with FFrm.
    TFrmPrize &Frm()
    {
        if (!FFrm) {
            FFrm = std::make_unique<TFrmPrize>();
            auto *editor = new TfrmPrizeEdit(FFrm.get());
            FFrm->SetPrizeEditor(editor);
        }
        return *FFrm;
    }

    // Reads one column of every row through the grid's own accessors, that is, what the window
    // shows rather than what the database holds.
    QStringList GridColumn(int column)
    {
        QStringList cells;
        for (int r = 0; r < Frm().FVST->GetRowCount(); ++r)
            cells << Frm().FVST->GetCell(column, r);
        return cells;
    }

    // Row numbers selected in the grid view's selection model. The list is empty when nothing is
    // selected.
    QList<int> SelectedRows()
    {
        QList<int> rows;
        for (const QModelIndex &i : Find<TGridView>(Frm(), "vst")->selectionModel()->selectedRows())
            rows << i.row();
        return rows;
    }

private Q_SLOTS:
    // A new temporary program folder for each test; an empty Problem() means it is usable.
    // Clearing the recorded dialogs makes each count of shown dialogs belong to this test alone.
    void init()
    {
        FDir = std::make_unique<TWindowFolder>();
        QCOMPARE(FDir->Problem(), QString());
        DialogSeam::ClearShown();
    }

    // The window goes first, so it never outlives the folder that holds its database and settings
    // file.
    void cleanup()
    {
        FFrm.reset();
        FDir.reset();
    }

    // --- The list -----------------------------------------------------------------------------------

    void gridShowsEveryPrizeInDrawingOrderWithItsWinners()
    {
        // First prize: 2 places, 1 drawn per round. Second prize: 10 places, 3 per round.
        const QString first = AddPrizeRecord(QStringLiteral("一等奖"), 2, 1);
        const QString second = AddPrizeRecord(QStringLiteral("二等奖"), 10, 3);
        // The drawing order, not the id, decides the rows' order.
        QVERIFY(ExecuteSQL("update tb_Prize set Sort = 5 where id = " + first));
        // One winner for the first prize and two for the second. These become the drawn counts 1
        // and 2 in column 5.
        AddWinner(QStringLiteral("张三"), first);
        AddWinner(QStringLiteral("李四"), second);
        AddWinner(QStringLiteral("王五"), second);

        // The window is created only now, so its first load already holds both prizes, the changed
        // Sort and the winners.
        TFrmPrize &frm = Frm();
        QCOMPARE(frm.windowTitle(), QStringLiteral("设置奖项"));
        // Ten columns. Only column 1 (id) and column 8 (Sort) are hidden.
        const QStringList captions = {"序号",   "id",       "奖项名称", "中奖名额", "每次抽取",
                                      "已抽取", "奖品名称", "奖品图片", "排序",     "抽奖范围"};
        QCOMPARE(Find<TGridView>(frm, "vst")->model()->columnCount(), captions.size());
        for (int c = 0; c < captions.size(); ++c) {
            QCOMPARE(Find<TGridView>(frm, "vst")->model()->headerData(c, Qt::Horizontal).toString(), captions[c]);
            QCOMPARE(Find<TGridView>(frm, "vst")->isColumnHidden(c), c == 1 || c == 8);
        }
        // The second prize comes first because its Sort 2 is below 5. Column 0 is a running number
        // 1, 2 and not the id, and the last column carries the same range text for both rows.
        QCOMPARE(frm.FVST->GetRowCount(), 2);
        const QStringList row0 = {"1", second, "二等奖", "10", "3", "2", "二等奖品", "二等奖.png", "2", "全部人员"};
        const QStringList row1 = {"2", first, "一等奖", "2", "1", "1", "一等奖品", "一等奖.png", "5", "全部人员"};
        for (int c = 0; c < captions.size(); ++c) {
            QCOMPARE(frm.FVST->GetCell(c, 0), row0[c]);
            QCOMPARE(frm.FVST->GetCell(c, 1), row1[c]);
        }
        // Loading the list selects no row.
        QVERIFY(SelectedRows().isEmpty());
    }

    // Prize B is added before A, so a sort by title would swap them.
    void gridCellsAreNotEditedInPlaceNorSortedByTheHeader()
    {
        AddPrizeRecord(QStringLiteral("B"));
        AddPrizeRecord(QStringLiteral("A"));
        TFrmPrize &frm = Frm();
        // EditCell refuses in-place editing for each checked column of row 0.
        for (int c = 0; c < 9; ++c)
            QVERIFY(!Find<TGridView>(frm, "vst")->EditCell(0, c));
        // The header click only reaches the widget once the window is shown.
        frm.show();
        const QHeaderView *header = Find<TGridView>(frm, "vst")->horizontalHeader();
        // The click lands 5 pixels inside the title column's header. If it sorted, A would move
        // above B.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
        QCOMPARE(GridColumn(2), (QStringList{"B", "A"}));
    }

    // Dropping the view that the grid's query reads makes the next refresh fail.
    void aFailingQueryLeavesTheGridAsItWas()
    {
        AddPrizeRecord(QStringLiteral("一等奖"));
        AddPrizeRecord(QStringLiteral("二等奖"));
        TFrmPrize &frm = Frm();
        QVERIFY(ExecuteSQL(QStringLiteral("drop view vb_Prize_HadNum")));
        // The refresh fails with one error dialog, the rows from the first load stay, and no
        // success text appears.
        Find<QPushButton>(frm, "btnRefresh")->click();
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Error).size(), 1);
        QCOMPARE(GridColumn(2), (QStringList{"一等奖", "二等奖"}));
        QCOMPARE(Find<QLabel>(frm, "lblMsg")->text(), QString());
    }

    // --- Options ------------------------------------------------------------------------------------

    void optionsAreLoadedAndWrittenBackAtCreation_data()
    {
        // An empty QByteArray means the test removes the settings file and writes none.
        QTest::addColumn<QByteArray>("config"); // empty: no settings file
        QTest::addColumn<int>("sortEntry");
        QTest::addColumn<bool>("notAllowRepeat");
        QTest::addColumn<bool>("hidePrize");
        QTest::addColumn<QStringList>("stored"); // PrizeSort, NotAllowRepeat, HidePrizeNameAndPic afterwards
        // Combo entry 0 is shown when PrizeSort is missing or equals desc in any letter case, and
        // entry 1 for any other text. PrizeSort itself is never written at creation. Each check
        // box is checked unless its key is 0; a missing key is written as 1, and an existing 0
        // stays as it was.
        QTest::newRow("no file: entry 0, both checked and written, order not written")
            << QByteArray() << 0 << true << true << QStringList{Missing, "1", "1"};
        QTest::newRow("keys missing") << QByteArray("[Main]\nMainTitle=x\n") << 0 << true << true
                                      << QStringList{Missing, "1", "1"};
        QTest::newRow("DESC in capitals")
            << QByteArray("[Main]\nPrizeSort=DESC\n") << 0 << true << true << QStringList{"DESC", "1", "1"};
        QTest::newRow("Desc mixed") << QByteArray("[Main]\nPrizeSort=Desc\n") << 0 << true << true
                                    << QStringList{"Desc", "1", "1"};
        QTest::newRow("asc") << QByteArray("[Main]\nPrizeSort=asc\n") << 1 << true << true
                             << QStringList{"asc", "1", "1"};
        QTest::newRow("anything else") << QByteArray("[Main]\nPrizeSort=descending\n") << 1 << true << true
                                       << QStringList{"descending", "1", "1"};
        QTest::newRow("false stays unchecked and unwritten")
            << QByteArray("[Main]\nNotAllowRepeat=0\nHidePrizeNameAndPic=0\n") << 0 << false << false
            << QStringList{Missing, "0", "0"};
        QTest::newRow("one false, one missing")
            << QByteArray("[Main]\nNotAllowRepeat=0\n") << 0 << false << true << QStringList{Missing, "0", "1"};
    }

    // Removing the file first makes the "no file" row start without one. QFile::remove on a file
    // that is absent only returns false.
    void optionsAreLoadedAndWrittenBackAtCreation()
    {
        QFETCH(QByteArray, config);
        QFETCH(int, sortEntry);
        QFETCH(bool, notAllowRepeat);
        QFETCH(bool, hidePrize);
        QFETCH(QStringList, stored);
        QFile::remove(ConfigPath());
        if (!config.isEmpty())
            WriteConfig(config);
        TFrmPrize &frm = Frm();
        QCOMPARE(Find<QComboBox>(frm, "cbbPrizeSort")->currentIndex(), sortEntry);
        QCOMPARE(Find<QCheckBox>(frm, "chkNotAllowRepeat")->isChecked(), notAllowRepeat);
        QCOMPARE(Find<QCheckBox>(frm, "chkHidePrizeNameAndPic")->isChecked(), hidePrize);
        // All three keys are read after creation, to see what the window wrote back while loading.
        QCOMPARE((QStringList{Stored("PrizeSort"), Stored("NotAllowRepeat"), Stored("HidePrizeNameAndPic")}), stored);
        QCOMPARE(Find<QLabel>(frm, "lblMsg")->text(), QString());
    }

    // Without a file both check boxes start checked and entry 0 is current.
    void theOperatorsChoicesAreStored()
    {
        TFrmPrize &frm = Frm();
        QCOMPARE(Find<QComboBox>(frm, "cbbPrizeSort")->count(), 2);
        QCOMPARE(Find<QComboBox>(frm, "cbbPrizeSort")->itemText(0),
                 QStringLiteral("从后面奖项开始抽奖（小奖 -> 大奖）"));
        QCOMPARE(Find<QComboBox>(frm, "cbbPrizeSort")->itemText(1),
                 QStringLiteral("从前面奖项开始抽奖（大奖 -> 小奖）"));
        // The key clicks need a shown window with focus on the combo.
        frm.show();
        Find<QComboBox>(frm, "cbbPrizeSort")->setFocus();
        // Down moves to entry 1 and stores "asc" at once. Up goes back to entry 0 and stores
        // lower-case "desc".
        QTest::keyClick(Find<QComboBox>(frm, "cbbPrizeSort"), Qt::Key_Down);
        QCOMPARE(Find<QComboBox>(frm, "cbbPrizeSort")->currentIndex(), 1);
        QCOMPARE(Stored("PrizeSort"), QStringLiteral("asc"));
        QTest::keyClick(Find<QComboBox>(frm, "cbbPrizeSort"), Qt::Key_Up);
        QCOMPARE(Stored("PrizeSort"), QStringLiteral("desc"));

        // Each click flips the box and writes it straight away: checked→"0", then back→"1".
        QTest::mouseClick(Find<QCheckBox>(frm, "chkNotAllowRepeat"), Qt::LeftButton);
        QCOMPARE(Stored("NotAllowRepeat"), QStringLiteral("0"));
        QTest::mouseClick(Find<QCheckBox>(frm, "chkHidePrizeNameAndPic"), Qt::LeftButton);
        QCOMPARE(Stored("HidePrizeNameAndPic"), QStringLiteral("0"));
        QTest::mouseClick(Find<QCheckBox>(frm, "chkNotAllowRepeat"), Qt::LeftButton);
        QCOMPARE(Stored("NotAllowRepeat"), QStringLiteral("1"));
        QCOMPARE(Find<QLabel>(frm, "lblMsg")->text(), QString());
    }

    // The file is made read-only, so every write from now on fails. PrizeSort=asc is there to show
    // that a failed write leaves the stored value unchanged.
    void anOptionThatCannotBeStoredIsReported()
    {
        WriteConfig("[Main]\nPrizeSort=asc\n");
        QVERIFY(QFile::setPermissions(ConfigPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        TFrmPrize &frm = Frm();
        // The write-back of the two check boxes at creation failed: the message waits for the operator
        // instead of going with the timer's first tick.
        QCOMPARE(Find<QLabel>(frm, "lblMsg")->text(), QStringLiteral("设置保存失败！"));
        QVERIFY(!Find<QTimer>(frm, "tmrAutoHide")->isActive());

        // The label is cleared before each step, so each failure text belongs to that step.
        // setCurrentIndex alone does not emit activated, so the test emits it to start the store.
        Find<QLabel>(frm, "lblMsg")->clear();
        Find<QComboBox>(frm, "cbbPrizeSort")->setCurrentIndex(0);
        Q_EMIT Find<QComboBox>(frm, "cbbPrizeSort")->activated(0);
        QCOMPARE(Find<QLabel>(frm, "lblMsg")->text(), QStringLiteral("设置保存失败！"));
        QCOMPARE(Stored("PrizeSort"), QStringLiteral("asc"));
        Find<QLabel>(frm, "lblMsg")->clear();
        // The box, checked at creation because its key was missing, becomes unchecked; the store
        // fails and the failure text appears again.
        Find<QCheckBox>(frm, "chkNotAllowRepeat")->click();
        QCOMPARE(Find<QLabel>(frm, "lblMsg")->text(), QStringLiteral("设置保存失败！"));

        // With owner write restored, the second click checks the box again and "1" is stored with
        // no message.
        QVERIFY(QFile::setPermissions(ConfigPath(), QFile::ReadOwner | QFile::WriteOwner));
        Find<QLabel>(frm, "lblMsg")->clear();
        Find<QCheckBox>(frm, "chkNotAllowRepeat")->click();
        QCOMPARE(Find<QLabel>(frm, "lblMsg")->text(), QString());
        QCOMPARE(Stored("NotAllowRepeat"), QStringLiteral("1"));
    }

    // --- Moving -------------------------------------------------------------------------------------

    void movesKeepTheMovedPrizeSelected_data()
    {
        // Columns: the row that is focused, the direction of the move, the expected order
        // afterwards, and the row selected afterwards.
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<int>("selected"); // -1: none
        QTest::newRow("middle up") << 1 << true << QStringList{"B", "A", "C"} << 0;
        QTest::newRow("last up") << 2 << true << QStringList{"A", "C", "B"} << 1;
        // Moving past either edge changes nothing and drops the selection, so no row is selected
        // or focused.
        QTest::newRow("first up: nothing moves, nothing selected") << 0 << true << QStringList{"A", "B", "C"} << -1;
        QTest::newRow("middle down") << 1 << false << QStringList{"A", "C", "B"} << 2;
        QTest::newRow("first down") << 0 << false << QStringList{"B", "A", "C"} << 1;
        QTest::newRow("last down: nothing moves, nothing selected") << 2 << false << QStringList{"A", "B", "C"} << -1;
    }

    void movesKeepTheMovedPrizeSelected()
    {
        QFETCH(int, row);
        QFETCH(bool, up);
        QFETCH(QStringList, order);
        QFETCH(int, selected);
        // A, B and C get increasing Sort values, so they start in that order.
        for (const char *title : {"A", "B", "C"})
            AddPrizeRecord(QString::fromLatin1(title));
        TFrmPrize &frm = Frm();
        // Selects and focuses the row, since the move commands act on the focused row.
        frm.FVST->SelectNodeByIndex(row, true);
        (up ? Find<QPushButton>(frm, "btnMoveUp") : Find<QPushButton>(frm, "btnMoveDown"))->click();
        // The database order and the grid agree after the move. Column 0 is renumbered 1..3, and
        // the focus follows the moved prize.
        QCOMPARE(PrizeTitles(), order);
        QCOMPARE(GridColumn(2), order);
        QCOMPARE(GridColumn(0), (QStringList{"1", "2", "3"}));
        QCOMPARE(SelectedRows(), (selected < 0 ? QList<int>() : QList<int>{selected}));
        QCOMPARE(frm.FVST->FocusedRow(), selected);
        QCOMPARE(Find<QLabel>(frm, "lblMsg")->text(), QString());
        QVERIFY(DialogSeam::Shown().empty());
    }

    // Both an empty list and a filled one are checked, because a freshly built window focuses no
    // row even when it has rows.
    void commandsOnARowDoNothingWithoutAFocusedRow()
    {
        for (bool withRows : {false, true}) {
            if (withRows) {
                AddPrizeRecord(QStringLiteral("A"));
                AddPrizeRecord(QStringLiteral("B"));
            }
            // The window is rebuilt after the rows are added, so its load holds them.
            FFrm.reset();
            TFrmPrize &frm = Frm();
            QCOMPARE(frm.FVST->FocusedRow(), -1);
            // If Delete asked at all, it would be answered Yes; the empty Shown() proves that
            // nothing asked.
            DialogSeam::SetNextAnswer(true);
            for (QPushButton *b : {Find<QPushButton>(frm, "btnEdit"), Find<QPushButton>(frm, "btnDelete"),
                                   Find<QPushButton>(frm, "btnMoveUp"), Find<QPushButton>(frm, "btnMoveDown")})
                b->click(); // the editor would block here if it opened
            QVERIFY(DialogSeam::Shown().empty());
            QCOMPARE(PrizeTitles(), (withRows ? QStringList{"A", "B"} : QStringList()));
            QCOMPARE(Find<QLabel>(frm, "lblMsg")->text(), QString());
            // Refresh does not need a focused row, and it still reports success.
            Find<QPushButton>(frm, "btnRefresh")->click();
            QCOMPARE(Find<QLabel>(frm, "lblMsg")->text(), QStringLiteral("刷新成功！"));
        }
    }

    // --- Deleting and clearing ----------------------------------------------------------------------

    void deleteAsksAndFreesThePrizesWinners()
    {
        // The first prize has two winners and the second has one. Row 0 is the first prize,
        // because it has the lower Sort.
        const QString first = AddPrizeRecord(QStringLiteral("一等奖"));
        const QString second = AddPrizeRecord(QStringLiteral("二等奖"));
        AddWinner(QStringLiteral("张三"), first);
        AddWinner(QStringLiteral("李四"), first);
        AddWinner(QStringLiteral("王五"), second);
        TFrmPrize &frm = Frm();
        frm.FVST->SelectNodeByIndex(0, true);

        // Answering No leaves everything as it was. The question names the prize of the focused
        // row.
        DialogSeam::SetNextAnswer(false);
        Find<QPushButton>(frm, "btnDelete")->click();
        const QString question =
            QStringLiteral("删除奖项的同时删除该奖项的中奖记录，且不能恢复，是否确定删除：一等奖 ？");
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Confirm), QStringList{question});
        QCOMPARE(PrizeTitles(), (QStringList{"一等奖", "二等奖"}));
        QCOMPARE(WinnerCount(first), 2);
        QCOMPARE(Find<QLabel>(frm, "lblMsg")->text(), QString());

        // The timer is stopped, so its state afterwards shows whether the delete started it.
        Find<QTimer>(frm, "tmrAutoHide")->stop();
        DialogSeam::SetNextAnswer(true);
        // Answering Yes removes the prize and clears its winners' PrizeID. All three participants
        // stay in tb_Name, and the other prize keeps its winner.
        Find<QPushButton>(frm, "btnDelete")->click();
        QCOMPARE(PrizeTitles(), QStringList{"二等奖"});
        QCOMPARE(WinnerCount(first), 0);
        QCOMPARE(WinnerCount(), 1); // the other prize keeps its winner
        QCOMPARE(QueryColumn("select count(*) from tb_Name").value(0), QStringLiteral("3"));
        QCOMPARE(Find<QLabel>(frm, "lblMsg")->text(), QStringLiteral("删除成功！"));
        QVERIFY(!Find<QTimer>(frm, "tmrAutoHide")->isActive()); // the message stays until another replaces it
        // The grid is reloaded without the prize, with nothing selected and nothing focused.
        QCOMPARE(GridColumn(2), QStringList{"二等奖"});
        QVERIFY(SelectedRows().isEmpty());
        QCOMPARE(frm.FVST->FocusedRow(), -1);
    }

    // The second prize is added after the window loads, so the grid cannot show it unless it is
    // reloaded.
    void deleteAndClearingItsWinnersStandOrFallTogether()
    {
        const QString first = AddPrizeRecord(QStringLiteral("一等奖"));
        AddWinner(QStringLiteral("张三"), first);
        TFrmPrize &frm = Frm();
        AddPrizeRecord(QStringLiteral("新奖")); // not in the grid until it is reloaded
        // The trigger makes freeing the winners fail after the prize row has been selected for
        // deletion.
        BreakWinnerUpdates();
        frm.FVST->SelectNodeByIndex(0, true);
        DialogSeam::SetNextAnswer(true);
        // Deleting the prize and freeing its winners run as one unit. The winner update fails, so
        // the prize row comes back, the engine's text appears in one Message dialog, the label
        // shows the failure and the grid is not reloaded.
        Find<QPushButton>(frm, "btnDelete")->click();
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Message).size(), 1); // the engine's error text
        QVERIFY(DialogSeam::ShownTexts(DialogSeam::TKind::Message).first().contains("winners are locked"));
        QCOMPARE(Find<QLabel>(frm, "lblMsg")->text(), QStringLiteral("删除失败！"));
        QCOMPARE(PrizeTitles(), (QStringList{"一等奖", "新奖"})); // the deletion was undone
        QCOMPARE(WinnerCount(first), 1);
        QCOMPARE(GridColumn(2), QStringList{"一等奖"}); // not reloaded
    }

    void clearingCommands_data()
    {
        // all picks the clear-everything button over clear-winners, yes is the confirm answer, and
        // breakWinners makes winner updates fail. The remaining columns are the expected counts
        // and label text.
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("breakWinners");
        QTest::addColumn<int>("prizes");
        QTest::addColumn<int>("winners");
        QTest::addColumn<QString>("message");
        // Answering No shows no label text and changes nothing.
        QTest::newRow("winners, No") << false << false << false << 2 << 2 << QString();
        QTest::newRow("winners, Yes") << false << true << false << 2 << 0 << QStringLiteral("清空成功！");
        QTest::newRow("winners, Yes, failing") << false << true << true << 2 << 2 << QStringLiteral("清空失败！");
        QTest::newRow("everything, No") << true << false << false << 2 << 2 << QString();
        QTest::newRow("everything, Yes") << true << true << false << 0 << 0 << QStringLiteral("清空成功！");
        // Even when clearing everything, a failure to free the winners keeps the prizes as well.
        QTest::newRow("everything, Yes, winners failing: prizes kept")
            << true << true << true << 2 << 2 << QStringLiteral("清空失败！");
    }

    // Each prize gets one winner, so a prize's drawn count is winners / 2: "1" while the winners
    // stay and "0" once they are cleared.
    void clearingCommands()
    {
        QFETCH(bool, all);
        QFETCH(bool, yes);
        QFETCH(bool, breakWinners);
        QFETCH(int, prizes);
        QFETCH(int, winners);
        QFETCH(QString, message);
        const QString first = AddPrizeRecord(QStringLiteral("一等奖"));
        const QString second = AddPrizeRecord(QStringLiteral("二等奖"));
        AddWinner(QStringLiteral("张三"), first);
        AddWinner(QStringLiteral("李四"), second);
        TFrmPrize &frm = Frm();
        // Stopped after creation, so afterwards the timer runs exactly when the operator answered
        // Yes, whether the clearing worked or failed.
        Find<QTimer>(frm, "tmrAutoHide")->stop();
        if (breakWinners)
            BreakWinnerUpdates();
        DialogSeam::SetNextAnswer(yes);
        (all ? Find<QPushButton>(frm, "btnCleanAll") : Find<QPushButton>(frm, "btnCleanLucky"))->click();

        // Each button asks its own question exactly once, whatever the answer.
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Confirm),
                 QStringList{all ? QStringLiteral("将清空全部奖项和中奖记录，且不能恢复，是否继续清空？")
                                 : QStringLiteral("将清空全部中奖记录，且不能恢复，是否继续清空？")});
        QCOMPARE(PrizeTitles().size(), prizes);
        QCOMPARE(WinnerCount(), winners);
        // Clearing never removes participants: both names stay in tb_Name.
        QCOMPARE(QueryColumn("select count(*) from tb_Name").value(0), QStringLiteral("2")); // participants stay
        QCOMPARE(Find<QLabel>(frm, "lblMsg")->text(), message);
        QCOMPARE(Find<QTimer>(frm, "tmrAutoHide")->isActive(), yes);
        // The grid is reloaded, so its row count follows the database.
        QCOMPARE(frm.FVST->GetRowCount(), prizes);
        QCOMPARE(GridColumn(5), (prizes == 0 ? QStringList() : QStringList(2, QString::number(winners / 2))));
    }

    // --- Messages, keys, layout ---------------------------------------------------------------------

    void messagesHideWithTheTimer()
    {
        // The timer runs with a 3000 ms interval from creation.
        TFrmPrize &frm = Frm();
        QCOMPARE(Find<QTimer>(frm, "tmrAutoHide")->interval(), 3000);
        QVERIFY(Find<QTimer>(frm, "tmrAutoHide")->isActive()); // running from creation
        // The slot is called directly in place of waiting for a real tick; one tick stops the
        // timer.
        frm.tmrAutoHideTimer();
        QVERIFY(!Find<QTimer>(frm, "tmrAutoHide")->isActive());

        AddPrizeRecord(QStringLiteral("一等奖"));
        // The prize added after creation appears only through the refresh, which shows the success
        // text and restarts the timer.
        Find<QPushButton>(frm, "btnRefresh")->click();
        QCOMPARE(Find<QLabel>(frm, "lblMsg")->text(), QStringLiteral("刷新成功！"));
        QCOMPARE(frm.FVST->GetRowCount(), 1);
        QVERIFY(Find<QTimer>(frm, "tmrAutoHide")->isActive());
        // The next tick clears the label and stops the timer again.
        frm.tmrAutoHideTimer();
        QCOMPARE(Find<QLabel>(frm, "lblMsg")->text(), QString());
        QVERIFY(!Find<QTimer>(frm, "tmrAutoHide")->isActive());
    }

    void enterRefreshesAndEscapeHides()
    {
        TFrmPrize &frm = Frm();
        // Key events need the window exposed and the grid focused.
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        AddPrizeRecord(QStringLiteral("一等奖"));
        Find<TGridView>(frm, "vst")->setFocus();
        // Return in the grid refreshes the list, which brings in the prize added after the window
        // was shown.
        QTest::keyClick(Find<TGridView>(frm, "vst"), Qt::Key_Return);
        QCOMPARE(frm.FVST->GetRowCount(), 1);
        QCOMPARE(Find<QLabel>(frm, "lblMsg")->text(), QStringLiteral("刷新成功！"));
        // Escape hides the window without destroying it. Showing it again keeps the loaded row
        // without another load.
        QTest::keyClick(Find<TGridView>(frm, "vst"), Qt::Key_Escape);
        QVERIFY(!frm.isVisible());
        // Shown again, it is the same window with the same list.
        frm.show();
        QCOMPARE(frm.FVST->GetRowCount(), 1);
        // Escape also hides the window when the focus is in the combo box.
        Find<QComboBox>(frm, "cbbPrizeSort")->setFocus();
        QTest::keyClick(Find<QComboBox>(frm, "cbbPrizeSort"), Qt::Key_Escape);
        QVERIFY(!frm.isVisible());
    }

    void layoutFollowsTheWindowsEdges()
    {
        TFrmPrize &frm = Frm();
        frm.show();
        // Geometry of the window and its controls at the first showing, with every expected value
        // passed through D.
        QCOMPARE(frm.size(), QSize(D(982), D(571)));
        QCOMPARE(Find<TGridView>(frm, "vst")->geometry(), QRect(D(10), D(154), D(959), D(335)));
        QCOMPARE(Find<QPushButton>(frm, "btnRefresh")->geometry(), QRect(D(298), D(516), D(103), D(32)));
        QCOMPARE(Find<QPushButton>(frm, "btnMoveDown")->geometry(), QRect(D(867), D(516), D(102), D(32)));
        QCOMPARE(Find<QPushButton>(frm, "btnCleanAll")->geometry(), QRect(D(734), D(77), D(235), D(45)));
        QCOMPARE(Find<TGridView>(frm, "vst")->verticalHeader()->defaultSectionSize(), D(23));
        QCOMPARE(Find<TGridView>(frm, "vst")->horizontalHeader()->height(), D(24));

        // Each control's geometry before the resize, so each can be compared with its rect
        // afterwards.
        struct TBefore {
            QWidget *w;
            QRect r;
        };
        const std::vector<TBefore> before = {
            {Find<QComboBox>(frm, "cbbPrizeSort"), Find<QComboBox>(frm, "cbbPrizeSort")->geometry()},
            {Find<QCheckBox>(frm, "chkNotAllowRepeat"), Find<QCheckBox>(frm, "chkNotAllowRepeat")->geometry()},
            {Find<QPushButton>(frm, "btnCleanLucky"), Find<QPushButton>(frm, "btnCleanLucky")->geometry()},
            {Find<TGridView>(frm, "vst"), Find<TGridView>(frm, "vst")->geometry()},
            {Find<QLabel>(frm, "lblMsg"), Find<QLabel>(frm, "lblMsg")->geometry()},
            {Find<QPushButton>(frm, "btnAdd"), Find<QPushButton>(frm, "btnAdd")->geometry()},
            {Find<QPushButton>(frm, "btnMoveDown"), Find<QPushButton>(frm, "btnMoveDown")->geometry()}};
        // The window grows by 200 pixels in width and 100 in height.
        frm.resize(frm.width() + 200, frm.height() + 100);
        // The sort combo and the first check box keep their place. The clear-winners button moves
        // right only, and the grid grows in both directions. The label, the add button and the
        // move-down button move by the full 200 and 100.
        QCOMPARE(before[0].w->geometry(), before[0].r);
        QCOMPARE(before[1].w->geometry(), before[1].r);
        QCOMPARE(before[2].w->geometry(), before[2].r.translated(200, 0));
        QCOMPARE(before[3].w->geometry(), before[3].r.adjusted(0, 0, 200, 100));
        for (size_t i = 4; i < before.size(); ++i)
            QCOMPARE(before[i].w->geometry(), before[i].r.translated(200, 100));
    }
};

int main(int argc, char *argv[])
{
    // The SQL error display is installed once, before any test slot runs, and is shared by all of
    // them.
    QApplication app(argc, argv);
    InstallSqlErrorDisplay();
    PrizeFrmTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "PrizeFrmTest.moc"
