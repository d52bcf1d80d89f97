// The prize editor over a real database and picture folder in a temporary program folder, opened from
// a real prize list window: the plan preview, validation, adding, editing, pictures and closing.

#include "gui/prizes/PrizeEditFrm.h"
#include "core/data/LuckyHelper.h"
#include "core/data/PrizeRule.h"
#include "core/data/SqliteHelper.h"
#include "core/draw/DrawSession.h"
#include "gui/FindControl.h"
#include "gui/WindowFolder.h"
#include "gui/prizes/PrizeFrm.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/DigitEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Every stored prize as "Title|AllNum|PerNum|PrizeTitle|PicName|Sort", in drawing order.
QStringList StoredPrizes()
{
    // Each stored prize becomes one text row with its six cells joined by '|', so an empty cell
    // leaves two bars side by side; a prize with blank prize title and picture at Sort 1 reads "
    // |1|1|||1".
    QStringList rows;
    // The rows are ordered by Sort rather than by id, so a comparison checks the drawing order the
    // editor gave each prize, not the order the rows were inserted.
    for (auto t = QueryTable(QStringLiteral("select * from tb_Prize order by Sort")); !t->Eof(); t->Next()) {
        QStringList cells;
        for (const char *f : {"Title", "AllNum", "PerNum", "PrizeTitle", "PicName", "Sort"})
            cells << t->GetFieldValByName(QString::fromLatin1(f));
        rows << cells.join('|');
    }
    return rows;
}

} // namespace

// Each test slot starts from a fresh program folder made in init and drops the forms in cleanup;
// the prize list window and its editor are built only when a test first asks for the editor.
class PrizeEditFrmTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TWindowFolder> FDir;
    // Made by Edit() on first use; it is the Qt parent of the editor.
    std::unique_ptr<TFrmPrize> FFrm;
    // Points at a child of FFrm, so it must be reset to null whenever FFrm is destroyed.
    TfrmPrizeEdit *FEdit = nullptr;

    // The editor lists the pictures in this folder, so a picture must be written here before
    // Edit() for it to appear in the list.
    QString PicPath(const QString &name) const { return FDir->path() + "/Data/奖品图片/" + name; }

    // A small solid PNG is enough for the preview to get a non-null pixmap; a failed save is
    // recorded as a failure although only this helper returns.
    void MakePicture(const QString &name)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        QVERIFY(image.save(PicPath(name), "PNG"));
    }

    // The prize list with its editor, created after the pictures are in place.
    TfrmPrizeEdit &Edit()
    {
        // Building lazily lets a test write pictures and rows first;
        // aPictureNotInTheListIsDroppedOnSave writes late.png after this call, so that file is on
        // disk but not listed.
        if (!FFrm) {
            FFrm = std::make_unique<TFrmPrize>();
            FEdit = new TfrmPrizeEdit(FFrm.get());
            // From here on the list's 增加 and 修改 buttons and a double click on a row open this
            // editor, as the modal tests below rely on.
            FFrm->SetPrizeEditor(FEdit);
        }
        return *FEdit;
    }

    // Runs `whileOpen` inside the editor's modal loop started by `open`; the editor must be closed by then
    // (or is closed afterwards, which counts as a failure).
    void RunModal(const std::function<void()> &open, const std::function<void()> &whileOpen)
    {
        // Stays false if the editor never started an event loop for the queued call to run in.
        bool ran = false;
        // A zero-delay timer runs only once an event loop spins, which here is the editor's modal
        // loop entered by open(); with FEdit as context the call is dropped if the editor is gone.
        QTimer::singleShot(0, FEdit, [&] {
            ran = true;
            whileOpen();
            // Closing ends the modal loop so open() can return instead of hanging; QFAIL then
            // returns from the lambda with the failure recorded.
            if (FEdit->isVisible()) {
                FEdit->close();
                QFAIL("the editor was still open");
            }
        });
        // Blocks until the editor is closed, because the list opens it modally.
        open();
        // If open() returned before the timer fired, no modal loop ran while it was open and the
        // check fails.
        QVERIFY(ran);
        QVERIFY(!FEdit->isVisible());
    }

    // The prize title defaults to empty so text left from an earlier fill is always cleared.
    void Fill(const QString &title, const QString &allNum, const QString &perNum, const QString &prizeTitle = {})
    {
        Find<QLineEdit>(*FEdit, "edtTitle")->setText(title);
        Find<TDigitEdit>(*FEdit, "edtAllNum")->setText(allNum);
        Find<TDigitEdit>(*FEdit, "edtPerNum")->setText(perNum);
        Find<QLineEdit>(*FEdit, "edtPrizeTitle")->setText(prizeTitle);
    }

    // Looks the picture up by its shown text and fails with that name in the message when it is
    // missing.
    void ChoosePicture(const QString &name)
    {
        const int index = Find<QComboBox>(*FEdit, "cbbPicName")->findText(name);
        QVERIFY2(index >= 0, qPrintable(name));
        Find<QComboBox>(*FEdit, "cbbPicName")->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which a user's pick does, so it is emitted by
        // hand to make the editor react as it would to a mouse choice.
        Q_EMIT Find<QComboBox>(*FEdit, "cbbPicName")->activated(index);
    }

    // The state the editor returns to after a save in add mode and after any close: empty texts,
    // both counts "1", no picture chosen and no preview pixmap.
    bool FieldsAreReset() const
    {
        return Find<QLineEdit>(*FEdit, "edtTitle")->text().isEmpty() &&
               Find<TDigitEdit>(*FEdit, "edtAllNum")->text() == "1" &&
               Find<TDigitEdit>(*FEdit, "edtPerNum")->text() == "1" &&
               Find<QLineEdit>(*FEdit, "edtPrizeTitle")->text().isEmpty() &&
               Find<QComboBox>(*FEdit, "cbbPicName")->currentIndex() == -1 &&
               Find<QLabel>(*FEdit, "imgPrize")->pixmap().isNull();
    }

    // Participants in groups: 研发部 2, 市场部 1, 财务部 1.
    static void AddGroups()
    {
        // The counter runs 1 to 4, so 员工1 and 员工2 fall in 研发部, 员工3 in 市场部 and 员工4 in 财务部.
        int id = 0;
        for (const char *g : {"研发部", "研发部", "市场部", "财务部"}) {
            ++id;
            // The NameID written is the loop counter, so the i-th name inserted is paired with the
            // i-th group.
            QVERIFY(InsertName(QStringLiteral("员工%1").arg(id)));
            QVERIFY(ExecuteSQL(QStringLiteral("insert into tb_NameInfo(NameID, GroupName) values (%1, '%2')")
                                   .arg(id)
                                   .arg(QString::fromUtf8(g))));
        }
    }

    // Chooses the range and ticks exactly the groups named.
    void SetRule(int range, const QStringList &ticked)
    {
        // Index 0 stores no group rule, 1 is saved as OnlyGroups and 2 as ExceptGroups, as
        // theRuleIsSavedWithThePrizeAndShownInTheList reads back.
        Find<QComboBox>(*FEdit, "cbbRange")->setCurrentIndex(range);
        auto *list = Find<QListWidget>(*FEdit, "lstGroups");
        // Every item is set, not only the named ones, so a tick left from an earlier rule is
        // cleared.
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(ticked.contains(list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
    }

    // Names of the ticked groups in list order.
    QStringList Ticked() const
    {
        QStringList l;
        auto *list = Find<QListWidget>(*FEdit, "lstGroups");
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->checkState() == Qt::Checked)
                l << list->item(i)->text();
        }
        return l;
    }

    // Every group the editor lists, ticked or not, in list order.
    QStringList GroupsListed() const
    {
        QStringList l;
        auto *list = Find<QListWidget>(*FEdit, "lstGroups");
        for (int i = 0; i < list->count(); ++i)
            l << list->item(i)->text();
        return l;
    }

    // Column 2 of the prize list grid holds the prize title.
    QStringList GridTitles() const
    {
        QStringList titles;
        for (int r = 0; r < FFrm->FVST->GetRowCount(); ++r)
            titles << FFrm->FVST->GetCell(2, r);
        return titles;
    }

private Q_SLOTS:
    // A new folder for every slot keeps prizes and pictures of one test out of the next; clearing
    // the recorded dialogs makes each test count only its own.
    void init()
    {
        FDir = std::make_unique<TWindowFolder>();
        QCOMPARE(FDir->Problem(), QString());
        DialogSeam::ClearShown();
    }

    // The form goes before the folder it reads from.
    void cleanup()
    {
        FFrm.reset(); // takes the editor with it
        FEdit = nullptr;
        FDir.reset();
    }

    // --- Plan preview -------------------------------------------------------------------------------

    void planPreview_data()
    {
        // Each row sets the two counts and names the plan text and the message line they should
        // produce.
        QTest::addColumn<QString>("allNum");
        QTest::addColumn<QString>("perNum");
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("message");
        // The plan label shows this text for every invalid pair, whatever the fault.
        const QString invalid = QStringLiteral("设置有误");
        // Ten names three at a time need ceil(10/3) = 4 draws: three of 3, then 10 − 9 = 1 in the
        // last.
        QTest::newRow("10/3") << "10"
                              << "3"
                              << "该奖项分成 4 次抽取：前 3 次每次抽取 3 个名额，最后一次抽取 1 个名额！"
                              << "";
        // 7/5 gives 2 draws, one of 5 and a last one of 7 − 5 = 2.
        QTest::newRow("7/5") << "7"
                             << "5"
                             << "该奖项分成 2 次抽取：前 1 次每次抽取 5 个名额，最后一次抽取 2 个名额！"
                             << "";
        // When the total divides evenly the shorter form is used: 10/5 is 2 draws of 5.
        QTest::newRow("10/5") << "10"
                              << "5"
                              << "该奖项分成 2 次抽取：每次抽取 5 名！"
                              << "";
        QTest::newRow("3/3") << "3"
                             << "3"
                             << "该奖项分成 1 次抽取：每次抽取 3 名！"
                             << "";
        QTest::newRow("1/1") << "1"
                             << "1"
                             << "该奖项分成 1 次抽取：每次抽取 1 名！"
                             << "";
        // Leading zeros are read as the number, so this row matches 10/3.
        QTest::newRow("leading zeros") << "010"
                                       << "03"
                                       << "该奖项分成 4 次抽取：前 3 次每次抽取 3 个名额，最后一次抽取 1 个名额！"
                                       << "";
        // The largest int is accepted: 2147483647 = 1073741823 × 2 + 1, giving 1073741824 draws.
        QTest::newRow("largest count")
            << "2147483647"
            << "2"
            << "该奖项分成 1073741824 次抽取：前 1073741823 次每次抽取 2 个名额，最后一次抽取 1 个名额！"
            << "";
        // A zero per-draw count has its own message, whether typed as one digit or several.
        QTest::newRow("per draw 0") << "5"
                                    << "0" << invalid << "每次抽取名额不能为0！";
        QTest::newRow("per draw 000") << "5"
                                      << "000" << invalid << "每次抽取名额不能为0！";
        QTest::newRow("total below per draw") << "2"
                                              << "3" << invalid << "中奖名额不能小于每次抽取名额！";
        // In the preview a total of 0 is judged against the per-draw count, not as missing; the
        // save check below treats it as missing.
        QTest::newRow("total 0") << "0"
                                 << "1" << invalid << "中奖名额不能小于每次抽取名额！";
        QTest::newRow("total emptied") << ""
                                       << "1" << invalid << "请输入中奖名额！";
        QTest::newRow("per draw emptied") << "5"
                                          << "" << invalid << "请输入每次抽取名额！";
        // A letter O pasted in place of a zero is refused as not a whole number.
        QTest::newRow("total pasted text") << "1O"
                                           << "1" << invalid << "中奖名额必须是 1 到 2147483647 之间的整数！";
        QTest::newRow("total negative") << "-5"
                                        << "1" << invalid << "中奖名额必须是 1 到 2147483647 之间的整数！";
        // One past the largest int is out of range.
        QTest::newRow("total too large") << "2147483648"
                                         << "1" << invalid << "中奖名额必须是 1 到 2147483647 之间的整数！";
        QTest::newRow("per draw too long")
            << "5"
            << "000000000000000000001x" << invalid << "每次抽取名额必须是 1 到 2147483647 之间的整数！";
        // A leading blank is not trimmed, so " 1" is refused.
        QTest::newRow("per draw blank") << "5"
                                        << " 1" << invalid << "每次抽取名额必须是 1 到 2147483647 之间的整数！";
    }

    void planPreview()
    {
        QFETCH(QString, allNum);
        QFETCH(QString, perNum);
        QFETCH(QString, plan);
        QFETCH(QString, message);
        TfrmPrizeEdit &edit = Edit();
        // Before any count changes the label holds its starting text, so the plan appears only
        // once a count is edited.
        QCOMPARE(Find<QLabel>(edit, "lblPrizeTimes")->text(), QStringLiteral("暂无说明"));
        Find<TDigitEdit>(edit, "edtPerNum")->setText("9"); // so that every row changes a count
        Find<TDigitEdit>(edit, "edtAllNum")->setText(allNum);
        Find<TDigitEdit>(edit, "edtPerNum")->setText(perNum);
        QCOMPARE(Find<QLabel>(edit, "lblPrizeTimes")->text(), plan);
        QCOMPARE(Find<QLabel>(edit, "lblMsg")->text(), message);
    }

    // Nine-digit counts make a long plan: it stays whole inside the window, smaller or on two lines.
    void aLongPlanStaysWhole()
    {
        TfrmPrizeEdit &edit = Edit();
        Find<TDigitEdit>(edit, "edtAllNum")->setText("999999999");
        Find<TDigitEdit>(edit, "edtPerNum")->setText("7");
        auto *plan = Find<QLabel>(edit, "lblPrizeTimes");
        // The expected text comes from the same plan builder instead of a copied string.
        QCOMPARE(plan->text(), PrizePlanText("999999999", "7").plan);
        const QFontMetrics metrics(plan->font());
        // Either the text fits on one line at its current font, or the label wraps and is at least
        // two lines tall.
        QVERIFY(metrics.horizontalAdvance(plan->text()) <= plan->width() ||
                (plan->wordWrap() && plan->height() >= 2 * metrics.lineSpacing()));
        // The label must also end inside the window.
        QVERIFY(plan->geometry().right() <= edit.width());
    }

    void typingAndSpinnersRunThePreview()
    {
        TfrmPrizeEdit &edit = Edit();
        // Shown so focus and key events reach the fields.
        edit.show();
        QCOMPARE(Find<TUpDown>(edit, "ud1")->Min(), 1);
        QCOMPARE(Find<TUpDown>(edit, "ud1")->Max(), 100);
        QCOMPARE(Find<TUpDown>(edit, "ud2")->Max(), 100);
        Find<TDigitEdit>(edit, "edtAllNum")->setFocus();
        Find<TDigitEdit>(edit, "edtAllNum")->selectAll();
        // The selection is replaced by typing and the letter is refused, leaving "10".
        QTest::keyClicks(Find<TDigitEdit>(edit, "edtAllNum"), "1a0");
        QCOMPARE(Find<TDigitEdit>(edit, "edtAllNum")->text(), QStringLiteral("10"));
        // An up-arrow steps the per-draw count as its spinner does, 1 to 2 to 3.
        QTest::keyClick(Find<TDigitEdit>(edit, "edtPerNum"), Qt::Key_Up);
        QTest::keyClick(Find<TDigitEdit>(edit, "edtPerNum"), Qt::Key_Up);
        QCOMPARE(Find<TDigitEdit>(edit, "edtPerNum")->text(), QStringLiteral("3"));
        QCOMPARE(Find<QLabel>(edit, "lblPrizeTimes")->text(),
                 QStringLiteral("该奖项分成 4 次抽取：前 3 次每次抽取 3 个名额，最后一次抽取 1 个名额！"));
        // The down button lowers the total from 10 to 9, which 3 divides evenly, so the plan
        // switches to its even form.
        Find<TUpDown>(edit, "ud1")->btnDown->click();
        QCOMPARE(Find<TDigitEdit>(edit, "edtAllNum")->text(), QStringLiteral("9"));
        QCOMPARE(Find<QLabel>(edit, "lblPrizeTimes")->text(), QStringLiteral("该奖项分成 3 次抽取：每次抽取 3 名！"));
    }

    // --- Validation ---------------------------------------------------------------------------------

    void validationStopsAtTheFirstFault_data()
    {
        // The checks run title first, then total, then per-draw count, then their comparison; only
        // the first fault is reported and focus goes to its field.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("allNum");
        QTest::addColumn<QString>("perNum");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const QString noTitle = QStringLiteral("请输入奖项名称！");
        const QString noTotal = QStringLiteral("请输入中奖名额！");
        const QString noPer = QStringLiteral("请输入每次抽取名额！");
        // A count that is there but no whole number in range is named as the preview names it.
        const QString badTotal = QStringLiteral("中奖名额必须是 1 到 2147483647 之间的整数！");
        const QString badPer = QStringLiteral("每次抽取名额必须是 1 到 2147483647 之间的整数！");
        // Both the title and the total are missing, but only the title is reported.
        QTest::newRow("no title, before the counts") << ""
                                                     << ""
                                                     << "0" << noTitle << "edtTitle";
        QTest::newRow("total empty") << "奖"
                                     << ""
                                     << "0" << noTotal << "edtAllNum";
        QTest::newRow("total 0") << "奖"
                                 << "0"
                                 << "" << noTotal << "edtAllNum";
        // "00" is read as zero and so counts as no total.
        QTest::newRow("total 00") << "奖"
                                  << "00"
                                  << "1" << noTotal << "edtAllNum";
        QTest::newRow("total pasted text") << "奖"
                                           << "abc"
                                           << "1" << badTotal << "edtAllNum";
        QTest::newRow("total too large") << "奖"
                                         << "99999999999"
                                         << "1" << badTotal << "edtAllNum";
        QTest::newRow("per draw empty") << "奖"
                                        << "5"
                                        << "" << noPer << "edtPerNum";
        QTest::newRow("per draw 0") << "奖"
                                    << "5"
                                    << "0" << noPer << "edtPerNum";
        QTest::newRow("per draw 000, never stored") << "奖"
                                                    << "5"
                                                    << "000" << noPer << "edtPerNum";
        QTest::newRow("per draw text") << "奖"
                                       << "5"
                                       << "1-" << badPer << "edtPerNum";
        // When the total is below the per-draw count, focus goes to the total rather than the
        // count.
        QTest::newRow("total below per draw") << "奖"
                                              << "2"
                                              << "3"
                                              << "总中奖名额不能小于每次抽取名额！"
                                              << "edtAllNum";
    }

    void validationStopsAtTheFirstFault()
    {
        QFETCH(QString, title);
        QFETCH(QString, allNum);
        QFETCH(QString, perNum);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TfrmPrizeEdit &edit = Edit();
        edit.show();
        // Focus starts on Save, so the check below shows the editor moved it to the faulty field.
        Find<QPushButton>(edit, "btnSave")->setFocus();
        Fill(title, allNum, perNum);
        Find<QPushButton>(edit, "btnSave")->click();
        QCOMPARE(Find<QLabel>(edit, "lblMsg")->text(), message);
        QVERIFY(edit.focusWidget());
        QCOMPARE(edit.focusWidget()->objectName(), focus);
        QVERIFY(edit.isVisible());
        // A refused save stores nothing and leaves the editor open.
        QVERIFY(StoredPrizes().isEmpty());
        QCOMPARE(Find<QLineEdit>(edit, "edtTitle")->text(), title); // the input stays
    }

    // A title of blanks is not trimmed and is saved as typed; on an empty table the first prize
    // gets Sort 1.
    void blanksAreATitle()
    {
        TfrmPrizeEdit &edit = Edit();
        Fill("  ", "1", "1");
        Find<QPushButton>(edit, "btnSave")->click();
        QCOMPARE(StoredPrizes(), QStringList{"  |1|1|||1"});
    }

    // A draw taking more names than the draw screen shows whole is saved, with a warning that names the
    // figure; up to that figure nothing is said.
    void aDrawLargerThanTheScreenIsSavedWithAWarning_data()
    {
        // The screen limit is set to 40 below, so 40 passes quietly and 41 warns.
        QTest::addColumn<QString>("perNum");
        QTest::addColumn<bool>("warned");
        QTest::newRow("as many as fit") << "40" << false;
        QTest::newRow("more") << "41" << true;
    }

    void aDrawLargerThanTheScreenIsSavedWithAWarning()
    {
        QFETCH(QString, perNum);
        QFETCH(bool, warned);
        TfrmPrizeEdit &edit = Edit();
        // A fixed figure keeps the limit independent of the real screen size.
        edit.SetShownWholeSource([] { return 40; });
        // Clears anything recorded so far, so the count below covers only the save.
        DialogSeam::ClearShown();
        Fill("三等奖", "100", perNum);
        Find<QPushButton>(edit, "btnSave")->click();
        // The prize is stored in both cases; the warning does not stop the save.
        QCOMPARE(StoredPrizes(), QStringList{"三等奖|100|" + perNum + "|||1"});
        const QStringList shown = DialogSeam::ShownTexts(DialogSeam::TKind::Message);
        QCOMPARE(shown.size(), warned ? 1 : 0);
        if (warned)
            QVERIFY2(shown[0].contains("41") && shown[0].contains("40"), qPrintable(shown[0]));
    }

    // --- Adding -------------------------------------------------------------------------------------

    void addModeStaysOpenAndAppendsPrizes()
    {
        // Pictures are written before Edit() so both appear in the picture list.
        MakePicture("a.png");
        MakePicture("b.png");
        TfrmPrizeEdit &edit = Edit();
        // The existing prize sits at Sort 4, so new prizes get 5 and 6, one past the highest Sort
        // rather than one past the row count.
        InsertPrize("旧奖", 1, 1, "", "", 4);
        // After a refresh the grid shows the row, and selecting it lets the check below show that
        // adding clears the focus.
        Find<QPushButton>(*FFrm, "btnRefresh")->click();
        FFrm->FVST->SelectNodeByIndex(0, true);

        QStringList afterFirst;
        RunModal([&] { Find<QPushButton>(*FFrm, "btnAdd")->click(); },
                 [&] {
                     afterFirst << Find<QPushButton>(edit, "btnSave")->text();
                     // Apostrophes test the quoting of the insert, and "010"/"002" are stored as
                     // 10 and 2.
                     Fill("Bob's 一等奖", "010", "002", "it's 电视");
                     ChoosePicture("a.png");
                     Find<QPushButton>(edit, "btnSave")->click();
                     // After one save in add mode the editor stays open with cleared fields, and
                     // the grid already holds both rows.
                     afterFirst << Find<QLabel>(edit, "lblMsg")->text() << (edit.isVisible() ? "open" : "closed")
                                << (FieldsAreReset() ? "reset" : "kept") << QString::number(FFrm->FVST->GetRowCount());
                     Fill("二等奖", "3", "3");
                     // Choosing the no-picture entry stores an empty PicName.
                     ChoosePicture(QStringLiteral("不显示奖品图片"));
                     // Return in the title field saves just as the Save button does.
                     QTest::keyClick(Find<QLineEdit>(edit, "edtTitle"), Qt::Key_Return); // Enter saves
                     afterFirst << Find<QLabel>(edit, "lblMsg")->text();
                     // Add mode does not close by itself, so the modal loop is ended here.
                     edit.close();
                 });
        QCOMPARE(afterFirst, (QStringList{"增加", "新增成功！", "open", "reset", "2", "新增成功！"}));
        // Apostrophes kept, leading zeros dropped, consecutive places at the end of the list.
        QCOMPARE(StoredPrizes(),
                 (QStringList{"旧奖|1|1|||4", "Bob's 一等奖|10|2|it's 电视|a.png|5", "二等奖|3|3|||6"}));
        QCOMPARE(GridTitles(), (QStringList{"旧奖", "Bob's 一等奖", "二等奖"}));
        // After adding, no grid row keeps the focus.
        QCOMPARE(FFrm->FVST->FocusedRow(), -1);
        QVERIFY(FieldsAreReset());
    }

    void aFailedInsertKeepsTheInput()
    {
        TfrmPrizeEdit &edit = Edit();
        // The trigger makes every insert fail in the database itself.
        QVERIFY(
            ExecuteSQL("create trigger no_prizes before insert on tb_Prize begin select raise(abort, 'full'); end"));
        Fill("一等奖", "5", "2", "电视");
        Find<QPushButton>(edit, "btnSave")->click();
        QCOMPARE(Find<QLabel>(edit, "lblMsg")->text(), QStringLiteral("新增失败！"));
        // A failed insert shows one message dialog besides the text in lblMsg.
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Message).size(), 1);
        QCOMPARE(Find<QLineEdit>(edit, "edtTitle")->text(), QStringLiteral("一等奖"));
        QCOMPARE(Find<TDigitEdit>(edit, "edtAllNum")->text(), QStringLiteral("5"));
        QCOMPARE(Find<QLineEdit>(edit, "edtPrizeTitle")->text(), QStringLiteral("电视"));
    }

    // --- Editing ------------------------------------------------------------------------------------

    void editModeLoadsTheRowSavesAndCloses_data()
    {
        // The editor opens in edit mode both from the 修改 button and from a double click on a row.
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("修改 button") << false;
        QTest::newRow("double click") << true;
    }

    void editModeLoadsTheRowSavesAndCloses()
    {
        QFETCH(bool, doubleClick);
        MakePicture("a.png");
        MakePicture("b.png");
        InsertPrize("一等奖", 1, 1, "", "", 1);
        // The second prize has a picture and a plan of 10/3, so every loaded field can be checked
        // against a value other than its default.
        InsertPrize("二等奖", 10, 3, "手机", "b.png", 2);
        TfrmPrizeEdit &edit = Edit();
        // Shown and exposed so mouse events hit the grid at real positions.
        FFrm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FFrm.get()));

        QStringList loaded;
        auto whileOpen = [&] {
            // The fields as loaded, read before anything is changed.
            loaded << Find<QPushButton>(edit, "btnSave")->text() << Find<QLabel>(edit, "lblID")->text()
                   << Find<QLineEdit>(edit, "edtTitle")->text() << Find<TDigitEdit>(edit, "edtAllNum")->text()
                   << Find<TDigitEdit>(edit, "edtPerNum")->text() << Find<QLineEdit>(edit, "edtPrizeTitle")->text()
                   << Find<QComboBox>(edit, "cbbPicName")->currentText()
                   << (Find<QLabel>(edit, "imgPrize")->pixmap().isNull() ? "no picture" : "picture")
                   << Find<QLabel>(edit, "lblPrizeTimes")->text();
            Find<QLineEdit>(edit, "edtTitle")->setText("二等奖's");
            // "05" is stored as 5 and the total of 10 is kept.
            Find<TDigitEdit>(edit, "edtPerNum")->setText("05");
            // In edit mode a successful save closes the editor, which ends the modal loop.
            Find<QPushButton>(edit, "btnSave")->click();
        };
        if (doubleClick) {
            // Row 1 column 2 is the title cell of 二等奖.
            const QRect cell =
                Find<TGridView>(*FFrm, "vst")->visualRect(Find<TGridView>(*FFrm, "vst")->model()->index(1, 2));
            // The widget double click of QtTest is the second click alone; the first one focuses the row.
            QTest::mouseClick(Find<TGridView>(*FFrm, "vst")->viewport(), Qt::LeftButton, {}, cell.center());
            RunModal(
                [&] {
                    QTest::mouseDClick(Find<TGridView>(*FFrm, "vst")->viewport(), Qt::LeftButton, {}, cell.center());
                },
                whileOpen);
        } else {
            // Selecting row 1 makes 修改 open the second prize.
            FFrm->FVST->SelectNodeByIndex(1, true);
            RunModal([&] { Find<QPushButton>(*FFrm, "btnEdit")->click(); }, whileOpen);
        }
        // The id comes from the database, so the shown lblID is compared with the stored key.
        const QString id = QueryTable("select id from tb_Prize where Sort = 2")->GetFieldValByName("id");
        QCOMPARE(loaded, (QStringList{"修改", id, "二等奖", "10", "3", "手机", "b.png", "picture",
                                      "该奖项分成 4 次抽取：前 3 次每次抽取 3 个名额，最后一次抽取 1 个名额！"}));
        // The edited prize keeps its Sort and its picture.
        QCOMPARE(StoredPrizes(), (QStringList{"一等奖|1|1|||1", "二等奖's|10|5|手机|b.png|2"}));
        QCOMPARE(GridTitles(), (QStringList{"一等奖", "二等奖's"}));
        QCOMPARE(FFrm->FVST->FocusedRow(), -1);
        QVERIFY(FieldsAreReset());
    }

    // A picture name not in the editor's list is shown with no entry chosen and is saved as empty.
    void aPictureNotInTheListIsDroppedOnSave()
    {
        MakePicture("a.png");
        TfrmPrizeEdit &edit = Edit();
        // Written after the list was read, so the file is there but not listed.
        MakePicture("late.png"); // added after the list was read
        const struct {
            const char *picName;
            bool preview;
        } cases[] = {{"A.PNG", false}, {"late.png", true}, {"gone.png", false}};
        for (const auto &c : cases) {
            const TPrizeRow prize{7, "奖", "2", "1", "0", "", QString::fromLatin1(c.picName), "1"};
            edit.InitData(&prize);
            QCOMPARE(Find<QComboBox>(edit, "cbbPicName")->currentIndex(), -1);
            // Only late.png, which exists under that exact name, gets a preview.
            QCOMPARE(!Find<QLabel>(edit, "imgPrize")->pixmap().isNull(), c.preview);
            QVERIFY(edit.CheckData());
            QCOMPARE(edit.FPicName, QString()); // stored as an empty text
        }
        // Passing no row leaves the fields from the last case in place.
        edit.InitData(nullptr); // no row: nothing changes
        QCOMPARE(Find<QLineEdit>(edit, "edtTitle")->text(), QStringLiteral("奖"));
    }

    // --- Pictures and closing -----------------------------------------------------------------------

    void pictureListAndPreview()
    {
        MakePicture("a.png");
        MakePicture("b.png");
        TfrmPrizeEdit &edit = Edit();
        // The two pictures plus the no-picture entry as the last item, with none chosen.
        QCOMPARE(Find<QComboBox>(edit, "cbbPicName")->count(), 3);
        QCOMPARE(Find<QComboBox>(edit, "cbbPicName")->itemText(2), QStringLiteral("不显示奖品图片"));
        QCOMPARE(Find<QComboBox>(edit, "cbbPicName")->currentIndex(), -1);
        QStringList names = {Find<QComboBox>(edit, "cbbPicName")->itemText(0),
                             Find<QComboBox>(edit, "cbbPicName")->itemText(1)};
        // Sorted because the order of the first two items is not checked.
        names.sort();
        QCOMPARE(names, (QStringList{"a.png", "b.png"}));

        ChoosePicture("b.png");
        QVERIFY(!Find<QLabel>(edit, "imgPrize")->pixmap().isNull());
        MakePicture("c.png");
        // Refresh reads the folder again: c.png joins the list and the choice is cleared.
        Find<QPushButton>(edit, "btnRefreshPicList")->click();
        QCOMPARE(Find<QComboBox>(edit, "cbbPicName")->count(), 4);
        QCOMPARE(Find<QComboBox>(edit, "cbbPicName")->currentIndex(), -1);
        QVERIFY(!Find<QLabel>(edit, "imgPrize")->pixmap().isNull()); // the preview stays
        // The no-picture entry clears the preview.
        ChoosePicture(QStringLiteral("不显示奖品图片"));
        QVERIFY(Find<QLabel>(edit, "imgPrize")->pixmap().isNull());
    }

    void everyCloseResetsTheInput_data()
    {
        // 0 presses 取消, 1 presses Esc and 2 closes the window directly.
        QTest::addColumn<int>("how");
        QTest::newRow("取消") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("title bar") << 2;
    }

    void everyCloseResetsTheInput()
    {
        QFETCH(int, how);
        MakePicture("a.png");
        TfrmPrizeEdit &edit = Edit();
        RunModal([&] { Find<QPushButton>(*FFrm, "btnAdd")->click(); },
                 [&] {
                     Fill("一等奖", "10", "3", "电视");
                     ChoosePicture("a.png");
                     if (how == 0)
                         Find<QPushButton>(edit, "btnCancel")->click();
                     else if (how == 1)
                         QTest::keyClick(Find<QLineEdit>(edit, "edtPrizeTitle"), Qt::Key_Escape);
                     else
                         edit.close();
                 });
        QVERIFY(FieldsAreReset());
        // The reset counts of 1 and 1 also bring the plan back to one draw of one.
        QCOMPARE(Find<QLabel>(edit, "lblPrizeTimes")->text(), QStringLiteral("该奖项分成 1 次抽取：每次抽取 1 名！"));
        // Closing without saving stores nothing.
        QVERIFY(StoredPrizes().isEmpty());
    }

    // --- Who may win ---------------------------------------------------------------------------------

    // The rule is chosen from the groups present, saved with the prize, shown in the prize list, loaded
    // again by the editor, and "only the groups ticked" needs a group.
    void theRuleIsSavedWithThePrizeAndShownInTheList()
    {
        // Groups come from the participants, so they must exist before the editor is built.
        AddGroups();
        TfrmPrizeEdit &edit = Edit();
        FFrm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FFrm.get()));
        QStringList listed;
        RunModal([&] { Find<QPushButton>(*FFrm, "btnAdd")->click(); },
                 [&] {
                     listed = GroupsListed();
                     Fill("部门奖", "3", "1");
                     // Range 1 with nothing ticked is refused with its own message.
                     SetRule(1, {});
                     Find<QPushButton>(edit, "btnSave")->click(); // nothing ticked: refused
                     QCOMPARE(Find<QLabel>(edit, "lblMsg")->text(), QStringLiteral("请勾选抽奖范围的分组！"));
                     SetRule(1, {"市场部", "研发部"});
                     Find<QPushButton>(edit, "btnSave")->click();
                     QCOMPARE(Find<QLabel>(edit, "lblMsg")->text(), QStringLiteral("新增成功！"));
                     // After a save in add mode the range returns to 0 and every tick is cleared.
                     QCOMPARE(Find<QComboBox>(edit, "cbbRange")->currentIndex(), 0);
                     QVERIFY(Ticked().isEmpty());
                     // This prize keeps range 0, which the list shows as 全部人员.
                     Fill("普通奖", "3", "1");
                     Find<QPushButton>(edit, "btnSave")->click();
                     edit.close();
                 });
        // Each group is listed once, though 研发部 has two participants.
        QCOMPARE(listed, (QStringList{"市场部", "研发部", "财务部"}));
        QCOMPARE(StoredPrizes().size(), 2);
        // The id is looked up by title instead of being assumed.
        const qint64 ruled = QueryTable("select id from tb_Prize where Title = '部门奖'")->FieldAsInteger(0);
        QCOMPARE(ReadPrizeRule(ruled), (TPrizeRule{TRuleMode::OnlyGroups, {"市场部", "研发部"}}));
        // Column 9 of the grid shows the rule: row 0 is 部门奖 and row 1 is 普通奖, in Sort order.
        QCOMPARE(FFrm->FVST->GetCell(9, 0), QStringLiteral("仅 市场部、研发部"));
        QCOMPARE(FFrm->FVST->GetCell(9, 1), QStringLiteral("全部人员"));

        // Edited: the rule comes back ticked, and turns round.
        QStringList loaded;
        // Row 0 is 部门奖, the prize that has a rule.
        FFrm->FVST->SelectNodeByIndex(0, true);
        RunModal([&] { Find<QPushButton>(*FFrm, "btnEdit")->click(); },
                 [&] {
                     loaded = Ticked();
                     loaded << QString::number(Find<QComboBox>(edit, "cbbRange")->currentIndex());
                     SetRule(2, {"财务部"});
                     Find<QPushButton>(edit, "btnSave")->click();
                 });
        // The saved groups come back ticked and the range is back at 1.
        QCOMPARE(loaded, (QStringList{"市场部", "研发部", "1"}));
        // The same prize now excludes 财务部 instead of limiting the draw to its groups.
        QCOMPARE(ReadPrizeRule(ruled), (TPrizeRule{TRuleMode::ExceptGroups, {"财务部"}}));
        QCOMPARE(FFrm->FVST->GetCell(9, 0), QStringLiteral("除 财务部 以外"));
    }

    // A rule change of the prize whose names roll is refused like every other edit of it, even with the
    // editor opened before the names began to roll; another prize's rule can change.
    void aRuleChangeWhileItsNamesRollIsRefused()
    {
        AddGroups();
        // The reads below use ids 1 and 2 for these two prizes inserted into an empty table.
        QVERIFY(InsertPrize("部门奖", 3, 1, "", "", 1));
        QVERIFY(InsertPrize("普通奖", 3, 1, "", "", 2));
        QVERIFY(SavePrizeRule(1, {TRuleMode::OnlyGroups, {"研发部"}}));
        TfrmPrizeEdit &edit = Edit();
        // The draw session is driven directly, so prize 1's names are rolling before the editor
        // saves.
        TDrawSession session;
        QVERIFY(session.PlanChosenPrize(1));
        session.BeginDraw(); // names roll for 部门奖
        for (const qint64 id : {1, 2}) {
            TPrizeRow prize;
            prize.id = id;
            prize.title = id == 1 ? "部门奖" : "普通奖";
            prize.allNum = "3";
            prize.perNum = "1";
            // Mode, row and save are set on the editor directly, as if it had been opened for each
            // prize before the roll began.
            edit.SetMode(TfrmPrizeEdit::TMode::Edit);
            edit.InitData(&prize);
            SetRule(1, {"财务部"});
            DialogSeam::ClearShown();
            edit.btnSaveClick();
            if (id == 1) {
                // The save of the rolling prize shows exactly the session's refusal and leaves its
                // stored rule as it was.
                QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Error), QStringList{TDrawSession::RollingRefusal()});
                QCOMPARE(ReadPrizeRule(1), (TPrizeRule{TRuleMode::OnlyGroups, {"研发部"}}));
            } else {
                // The other prize saves with no error and takes the new rule.
                QVERIFY(DialogSeam::ShownTexts(DialogSeam::TKind::Error).isEmpty());
                QCOMPARE(ReadPrizeRule(2), (TPrizeRule{TRuleMode::OnlyGroups, {"财务部"}}));
            }
            // Closed between rounds so the second round starts from a closed editor.
            edit.close();
        }
        // The session is left paused rather than rolling when this test ends.
        session.SetStatus(TDrawSession::GamePause);
    }
};

int main(int argc, char *argv[])
{
    // Widgets need a QApplication, made before the test object and its forms.
    QApplication app(argc, argv);
    // Installed once, before any slot runs.
    InstallSqlErrorDisplay();
    PrizeEditFrmTest test;
    // Lets QtTest find test data relative to this source file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "PrizeEditFrmTest.moc"
