// The number generator window against a real database in a temporary program folder: defaults, the
// live preview with its width rule, runs through the button, invalid fields and a run in progress.

#include "gui/people/CreateNumFrm.h"
#include "QueryHelpers.h"
#include "core/data/SqliteHelper.h"
#include "gui/FindControl.h"
#include "gui/WindowFolder.h"
#include "gui/people/NameFrm.h"
#include "gui/widgets/BaseHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Each test slot gets a fresh temporary program folder and a fresh participant list window, with
// the generator as its child. Both are built in init and torn down in cleanup, so stored numbers
// and counters never carry over between slots. Slots that expect 81 stored titles make them with a
// run of their own.
class CreateNumFrmTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TWindowFolder> FDir;
    // Owns the list window. The generator is created with this window as its parent, so resetting
    // FNames also deletes the window FFrm points to.
    std::unique_ptr<TfrmName> FNames;
    // Non-owning pointer to the generator. It is valid only between init and cleanup.
    TfrmCreateNum *FFrm = nullptr;

    // The participant list's caption tells whether it was reloaded.
    QString ListCaption() const { return Find<QGroupBox>(*FNames, "gbName")->title(); }
    // Puts a marker caption on the list. A later ListCaption check then shows whether the
    // generator made the list reload, which rewrites the caption, or left it alone.
    void MarkList() { Find<QGroupBox>(*FNames, "gbName")->setTitle("not reloaded"); }

    // Gives the saved, repeated and removed counters in that order. The default run of 1 to 100
    // excluding the digit 4 gives {"81", "0", "19"}.
    QStringList Counters() const
    {
        return {Find<QLabel>(*FFrm, "lblSaveCount")->text(), Find<QLabel>(*FFrm, "lblRepeatCount")->text(),
                Find<QLabel>(*FFrm, "lblRemoveCount")->text()};
    }

    // The operator replaces a field's text by typing.
    static void Type(QLineEdit *field, const QString &text)
    {
        // Focus comes first so the key events reach the field's own handlers, as they would from a
        // user.
        field->setFocus();
        // Selecting everything makes the first key typed replace the old text instead of adding to
        // it.
        field->selectAll();
        // Clearing the field still takes one keystroke: Backspace deletes the selection, so the
        // field's change handling runs as if the operator emptied it.
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        // Each character is its own key event, so preview and validation run once per character.
        // The per-keystroke error counts checked later depend on this.
        for (const QChar c : text) {
            // keyClicks takes Latin-1 only; a Chinese character arrives as a key with its text.
            if (c.unicode() < 0x80)
                QTest::keyClick(field, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

private Q_SLOTS:
    // The folder must exist before anything reads the database. The error display is installed
    // before any window can report an SQL error.
    void init()
    {
        FDir = std::make_unique<TWindowFolder>();
        // Comparing against an empty QString, instead of verifying, prints the folder's problem
        // text if setup failed.
        QCOMPARE(FDir->Problem(), QString());
        InstallSqlErrorDisplay();
        FNames = std::make_unique<TfrmName>();
        FFrm = new TfrmCreateNum(FNames.get());
        // Links the list window to the generator, which lets a run reload the list caption that
        // ListCaption reads.
        FNames->SetHelperWindows(nullptr, FFrm);
        // The window is shown without exec, so a slot can drive it without a modal loop.
        // shownModallyAndClosedByCancel hides it and calls exec itself.
        FFrm->show();
    }

    // Undoes init in reverse: the windows go before the error display is cleared, and before the
    // folder and its database are removed.
    void cleanup()
    {
        FNames.reset(); // takes the generator with it
        // The generator was deleted along with its parent, so the pointer is cleared and cannot
        // dangle.
        FFrm = nullptr;
        SetSqlErrorDisplay(nullptr);
        FDir.reset();
    }

    // Checks the captions, the default range 1 to 100 with width 3 and exclusion of the digit 4,
    // the field length limits and the spinner ranges.
    void startsWithItsDefaults()
    {
        QCOMPARE(FFrm->windowTitle(), QString("自动生成号码"));
        QCOMPARE(Find<QGroupBox>(*FFrm, "grp1")->title(), QString("参数设置"));
        QCOMPARE(Find<TDigitEdit>(*FFrm, "edtStartNum")->text(), QString("1"));
        QCOMPARE(Find<TDigitEdit>(*FFrm, "edtEndNum")->text(), QString("100"));
        QCOMPARE(Find<QLineEdit>(*FFrm, "edtPrefix")->text(), QString());
        QCOMPARE(Find<QLineEdit>(*FFrm, "edtSuffix")->text(), QString());
        QVERIFY(Find<QCheckBox>(*FFrm, "chkRemoveStr")->isChecked());
        QCOMPARE(Find<QCheckBox>(*FFrm, "chkRemoveStr")->text(), QString("排除包含的数字:"));
        QCOMPARE(Find<TDigitEdit>(*FFrm, "edtRemoveStr")->text(), QString("4"));
        QCOMPARE(Find<TDigitEdit>(*FFrm, "edtFixLong")->text(), QString("3"));
        // A width of 3 pads both ends of the preview: 1 becomes 001, and 100 stays 100.
        QCOMPARE(Find<QLabel>(*FFrm, "lblPreviewData")->text(), QString("001 - 100"));
        QCOMPARE(Counters(), QStringList({"0", "0", "0"}));
        // A length of 10 lets a field hold "9999999999", the overflow text the invalid-field rows
        // type.
        for (QLineEdit *field : {static_cast<QLineEdit *>(Find<TDigitEdit>(*FFrm, "edtStartNum")),
                                 static_cast<QLineEdit *>(Find<TDigitEdit>(*FFrm, "edtEndNum")),
                                 static_cast<QLineEdit *>(Find<TDigitEdit>(*FFrm, "edtFixLong"))})
            QCOMPARE(field->maxLength(), 10);
        QCOMPARE(Find<TUpDown>(*FFrm, "udStartNum")->Min(), 1);
        QCOMPARE(Find<TUpDown>(*FFrm, "udStartNum")->Max(), 100000);
        QCOMPARE(Find<TUpDown>(*FFrm, "udEndNum")->Max(), 100000);
        QCOMPARE(Find<TUpDown>(*FFrm, "udFixLong")->Min(), 1);
        QCOMPARE(Find<TUpDown>(*FFrm, "udFixLong")->Max(), 20);
        QVERIFY(Find<QPushButton>(*FFrm, "btnOK")->isDefault());
        QCOMPARE(Find<QPushButton>(*FFrm, "btnOK")->text(), QString("保存"));
        QCOMPARE(Find<QPushButton>(*FFrm, "btnCancel")->text(), QString("取消"));
    }

    // Each row types the width, prefix, suffix, start and end in that order. widthAfter is the
    // width field once the end has been typed: the window raises the width to the end's digit
    // count, but keeps a larger width, as in the first row.
    void previewFollowsTheFields_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("widthAfter");
        QTest::newRow("width 5") << "1"
                                 << "100"
                                 << "5"
                                 << ""
                                 << ""
                                 << "00001 - 00100"
                                 << "5";
        // 100 has three digits, so a width of 1 becomes 3 and both ends pad to three places.
        QTest::newRow("width 1 raised to 3") << "1"
                                             << "100"
                                             << "1"
                                             << ""
                                             << ""
                                             << "001 - 100"
                                             << "3";
        // 1000 has four digits, so the width goes from 3 to 4 and 1 shows as 0001.
        QTest::newRow("end 1000 raises 3 to 4") << "1"
                                                << "1000"
                                                << "3"
                                                << ""
                                                << ""
                                                << "0001 - 1000"
                                                << "4";
        // 100000 has six digits, so the width is raised to 6 and the prefix goes before both ends.
        QTest::newRow("a prefix, six digits") << "1"
                                              << "100000"
                                              << "3"
                                              << "NO."
                                              << ""
                                              << "NO.000001 - NO.100000"
                                              << "6";
        // The spaces around the prefix and suffix are trimmed. 7 and 12 fit in width 3, so it
        // stays.
        QTest::newRow("prefix and suffix trimmed") << "7"
                                                   << "12"
                                                   << "3"
                                                   << " A "
                                                   << " 号 "
                                                   << "A007号 - A012号"
                                                   << "3";
        // "0050" is counted as four typed digits, so a width of 2 rises to 4 even though the value
        // 50 has two digits.
        QTest::newRow("leading zeros of the end count") << "1"
                                                        << "0050"
                                                        << "2"
                                                        << ""
                                                        << ""
                                                        << "0001 - 0050"
                                                        << "4";
    }

    // The width is typed before the range, so the raise checked in widthAfter starts from the
    // row's own width.
    void previewFollowsTheFields()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, width);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, preview);
        QFETCH(QString, widthAfter);
        Type(Find<TDigitEdit>(*FFrm, "edtFixLong"), width);
        Type(Find<QLineEdit>(*FFrm, "edtPrefix"), prefix);
        Type(Find<QLineEdit>(*FFrm, "edtSuffix"), suffix);
        Type(Find<TDigitEdit>(*FFrm, "edtStartNum"), start);
        Type(Find<TDigitEdit>(*FFrm, "edtEndNum"), end);
        QCOMPARE(Find<QLabel>(*FFrm, "lblPreviewData")->text(), preview);
        QCOMPARE(Find<TDigitEdit>(*FFrm, "edtFixLong")->text(), widthAfter);
        // No row holds an invalid value, so no error box appears while typing.
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Error), QStringList());
        // However long, the preview shows whole.
        QVERIFY(QFontMetrics(Find<QLabel>(*FFrm, "lblPreviewData")->font()).horizontalAdvance(preview) <=
                Find<QLabel>(*FFrm, "lblPreviewData")->width());
    }

    // Too long for one line even in a smaller font: the first and the last number still show whole, on
    // two lines.
    void aPreviewTooLongForOneLineWrapsAndShowsWhole()
    {
        // A long prefix and suffix, with six-digit numbers, make the preview too wide for one
        // line.
        Type(Find<QLineEdit>(*FFrm, "edtPrefix"), "员工编号NO.");
        Type(Find<QLineEdit>(*FFrm, "edtSuffix"), "（总部）");
        Type(Find<TDigitEdit>(*FFrm, "edtEndNum"), "100000");
        const QString whole = "员工编号NO.000001（总部） - 员工编号NO.100000（总部）";
        auto *preview = Find<QLabel>(*FFrm, "lblPreviewData");
        QCOMPARE(preview->text(), whole);
        QVERIFY(preview->wordWrap());
        // A height of at least two line spacings shows the label wrapped instead of clipping.
        QVERIFY(preview->height() >= 2 * QFontMetrics(preview->font()).lineSpacing());
        // Emptying the prefix and suffix brings back a short preview, and no tooltip is left over
        // from the long one.
        Type(Find<QLineEdit>(*FFrm, "edtPrefix"), "");
        Type(Find<QLineEdit>(*FFrm, "edtSuffix"), "");
        QCOMPARE(Find<QLabel>(*FFrm, "lblPreviewData")->text(), QString("000001 - 100000"));
        QCOMPARE(Find<QLabel>(*FFrm, "lblPreviewData")->toolTip(), QString());
    }

    // With the exclusion off, all 100000 numbers are saved. A second run finds every one already
    // stored and counts each as a repeat, so each counter must fit six digits.
    void aHundredThousandNumbersShowWholeInTheCounters()
    {
        Type(Find<TDigitEdit>(*FFrm, "edtStartNum"), "1");
        Type(Find<TDigitEdit>(*FFrm, "edtEndNum"), "100000");
        Find<QCheckBox>(*FFrm, "chkRemoveStr")->setChecked(false);
        FFrm->btnOKClick();
        for (QLabel *counter : {Find<QLabel>(*FFrm, "lblSaveCount"), Find<QLabel>(*FFrm, "lblRepeatCount"),
                                Find<QLabel>(*FFrm, "lblRemoveCount")})
            QVERIFY(QFontMetrics(counter->font()).horizontalAdvance(counter->text()) <= counter->width());
        QCOMPARE(Find<QLabel>(*FFrm, "lblSaveCount")->text(), QString("100000"));
        FFrm->btnOKClick();
        QCOMPARE(Find<QLabel>(*FFrm, "lblRepeatCount")->text(), QString("100000"));
        QVERIFY(QFontMetrics(Find<QLabel>(*FFrm, "lblRepeatCount")->font()).horizontalAdvance("100000") <=
                Find<QLabel>(*FFrm, "lblRepeatCount")->width());
    }

    void steppingTheEndTo1000RaisesTheWidth()
    {
        // Typing 999 and then pressing Up steps the end to 1000. Its fourth digit raises the width
        // to 4.
        Type(Find<TDigitEdit>(*FFrm, "edtEndNum"), "999");
        QTest::keyClick(Find<TDigitEdit>(*FFrm, "edtEndNum"), Qt::Key_Up);
        QCOMPARE(Find<TDigitEdit>(*FFrm, "edtEndNum")->text(), QString("1000"));
        QCOMPARE(Find<TDigitEdit>(*FFrm, "edtFixLong")->text(), QString("4"));
        QCOMPARE(Find<QLabel>(*FFrm, "lblPreviewData")->text(), QString("0001 - 1000"));
        // The width spinner's up button takes the width to 5, which pads both ends again: 00001 -
        // 01000.
        QTest::mouseClick(Find<TUpDown>(*FFrm, "udFixLong")->btnUp, Qt::LeftButton);
        QCOMPARE(Find<TDigitEdit>(*FFrm, "edtFixLong")->text(), QString("5"));
        QCOMPARE(Find<QLabel>(*FFrm, "lblPreviewData")->text(), QString("00001 - 01000"));
    }

    void numberFieldsTakeDigitsOnly()
    {
        // Characters other than digits are dropped as they are typed: "a1-2 x" keeps 1 and 2. The
        // comma in "1,3" is dropped the same way.
        Type(Find<TDigitEdit>(*FFrm, "edtStartNum"), "a1-2 x");
        QCOMPARE(Find<TDigitEdit>(*FFrm, "edtStartNum")->text(), QString("12"));
        Type(Find<TDigitEdit>(*FFrm, "edtRemoveStr"), "1,3");
        QCOMPARE(Find<TDigitEdit>(*FFrm, "edtRemoveStr")->text(), QString("13"));
    }

    void theSwitchEnablesTheExclusionField()
    {
        // The exclusion box starts checked, so the first click unchecks it and disables the field
        // beside it.
        QTest::mouseClick(Find<QCheckBox>(*FFrm, "chkRemoveStr"), Qt::LeftButton);
        QVERIFY(!Find<QCheckBox>(*FFrm, "chkRemoveStr")->isChecked());
        QVERIFY(!Find<TDigitEdit>(*FFrm, "edtRemoveStr")->isEnabled());
        QTest::mouseClick(Find<QCheckBox>(*FFrm, "chkRemoveStr"), Qt::LeftButton);
        QVERIFY(Find<TDigitEdit>(*FFrm, "edtRemoveStr")->isEnabled());
    }

    // Between 1 and 100, nineteen numbers contain a 4: 4, 14, 24, 34, 54, 64, 74, 84 and 94, plus
    // 40 to 49. That leaves 81 stored.
    void savingTheDefaultsTwice()
    {
        QTest::mouseClick(Find<QPushButton>(*FFrm, "btnOK"), Qt::LeftButton);
        QCOMPARE(Counters(), QStringList({"81", "0", "19"}));
        QCOMPARE(ListCaption(), QString("已录入名单 - 共 81 个参选人"));
        const QStringList stored = StoredTitles();
        QCOMPARE(stored.size(), 81);
        QCOMPARE(stored.first(), QString("001"));
        QCOMPARE(stored.last(), QString("100"));
        QVERIFY(stored.filter("4").isEmpty());

        QTest::keyClick(FFrm, Qt::Key_Return); // the default button
        // The second run finds all 81 already stored, so they count as repeats. The 19 exclusions
        // are counted again and nothing new is saved.
        QCOMPARE(Counters(), QStringList({"0", "81", "19"}));
        QCOMPARE(StoredCount(), 81);
        QVERIFY(FFrm->isVisible()); // the window stays open after a run
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Error), QStringList());
    }

    // The first run stores 81 numbers. Then the empty range 5 to 3 saves nothing and zeroes the
    // counters, but the list is still reloaded, replacing the marker caption.
    void startAboveEndStoresNothing()
    {
        FFrm->btnOKClick();
        Type(Find<TDigitEdit>(*FFrm, "edtStartNum"), "5");
        Type(Find<TDigitEdit>(*FFrm, "edtEndNum"), "3");
        MarkList();
        QTest::mouseClick(Find<QPushButton>(*FFrm, "btnOK"), Qt::LeftButton);
        QCOMPARE(Counters(), QStringList({"0", "0", "0"}));
        QCOMPARE(ListCaption(), QString("已录入名单 - 共 81 个参选人")); // reloaded all the same
        QCOMPARE(StoredCount(), 81);
    }

    // Each row's text becomes invalid only at its last keystroke. Either the field ends up empty,
    // or ten digits overflow a 32-bit integer.
    void anInvalidFieldShowsItsTextAndGeneratesNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty start") << "edtStartNum"
                                     << "";
        QTest::newRow("end beyond 32 bits") << "edtEndNum"
                                            << "9999999999";
        QTest::newRow("empty width") << "edtFixLong"
                                     << "";
        QTest::newRow("width beyond 32 bits") << "edtFixLong"
                                              << "9999999999";
    }

    void anInvalidFieldShowsItsTextAndGeneratesNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        auto *edit = FFrm->findChild<QLineEdit *>(field);
        QVERIFY(edit);
        FFrm->btnOKClick(); // counters of a former run
        const QStringList before = Counters();
        // The error box's text quotes the field's exact text; for an empty field it reads '' is
        // not a valid integer value.
        const QString message = "'" + text + "' is not a valid integer value";

        // Every keystroke but the last leaves a valid field.
        if (!text.isEmpty())
            Type(edit, text.chopped(1));
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Error), QStringList());
        const QString preview = Find<QLabel>(*FFrm, "lblPreviewData")->text();
        // For the empty rows, Type sends the single Backspace that clears the field. Other rows
        // send only their last character.
        if (text.isEmpty())
            Type(edit, text);
        else
            QTest::keyClicks(edit, text.right(1));
        QCOMPARE(edit->text(), text);
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Error),
                 QStringList({message})); // once per keystroke, from the preview
        // The preview keeps its last valid text when the newest keystroke is rejected.
        QCOMPARE(Find<QLabel>(*FFrm, "lblPreviewData")->text(), preview);

        // Clearing the recorded boxes makes the OK click's error the only one counted next.
        DialogSeam::ClearShown();
        MarkList();
        QTest::mouseClick(Find<QPushButton>(*FFrm, "btnOK"), Qt::LeftButton);
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Error), QStringList({message}));
        QCOMPARE(ListCaption(), QString("not reloaded"));
        // A rejected run changes neither the counters of the former run nor the stored titles. The
        // OK button stays usable.
        QCOMPARE(Counters(), before);
        QCOMPARE(StoredCount(), 81);
        QVERIFY(Find<QPushButton>(*FFrm, "btnOK")->isEnabled());
    }

    void anInvalidStartWhileTheWidthIsRaisedShowsOneError()
    {
        // With the start field emptied, every later preview fails on it.
        Type(Find<TDigitEdit>(*FFrm, "edtStartNum"), "");
        DialogSeam::ClearShown();
        Type(Find<TDigitEdit>(*FFrm, "edtEndNum"), "1000");
        QCOMPARE(Find<TDigitEdit>(*FFrm, "edtFixLong")->text(), QString("4"));
        // The four keystrokes of "1000" each run the preview once, so four errors. The width still
        // rises to 4: the invalid start does not block the raise.
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Error),
                 QStringList(4, "'' is not a valid integer value")); // one per typed digit
    }

    // A run lets messages run between numbers: Enter or a click on 保存 starts nothing more, and Esc (as
    // 取消, the close button) stops the run: what it stored stays, and a box says how many.
    void duringARunSaveStartsNothingAndEscStopsIt()
    {
        // The 3000 numbers take long enough to stop partway. Clicking the box turns the default
        // exclusion off.
        Type(Find<TDigitEdit>(*FFrm, "edtEndNum"), "3000");
        QTest::mouseClick(Find<QCheckBox>(*FFrm, "chkRemoveStr"), Qt::LeftButton);
        bool tried = false;
        // look requeues itself on every event-loop turn that the run allows. Each time it checks
        // that the saved counter matches the stored count. Once anything is stored, it tries
        // Return, a direct OK and Esc, only once.
        std::function<void()> look = [&] {
            if (!FFrm->Generating())
                return;
            QCOMPARE(Find<QLabel>(*FFrm, "lblSaveCount")->text().toInt(), StoredCount());
            if (StoredCount() > 0 && !tried) {
                tried = true;
                QTest::keyClick(FFrm, Qt::Key_Return);
                FFrm->btnOKClick();
                QTest::keyClick(FFrm, Qt::Key_Escape); // stops the run
                QVERIFY(FFrm->isVisible());
            }
            QTimer::singleShot(0, FFrm, look);
        };
        QTimer::singleShot(0, FFrm, look);
        DialogSeam::ClearShown();
        // This returns only when the run ends. The run itself lets events through, which is where
        // look fires.
        FFrm->btnOKClick();
        QVERIFY(tried);
        const int stored = StoredCount();
        // Stopped partway: some numbers were stored, but fewer than the full 3000.
        QVERIFY(stored > 0 && stored < 3000);
        QCOMPARE(Counters(), QStringList({QString::number(stored), "0", "0"}));
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Info),
                 QStringList{QString("已停止生成号码，本次已保存 %1 个号码。").arg(stored)});
        QVERIFY(FFrm->isVisible());
        QVERIFY(Find<QPushButton>(*FFrm, "btnOK")->isEnabled() && Find<QPushButton>(*FFrm, "btnCancel")->isEnabled());

        // Once the run has ended, Esc closes the window.
        QTest::keyClick(FFrm, Qt::Key_Escape);
        QVERIFY(!FFrm->isVisible());
    }

    // More than 100,000 numbers are confirmed first, naming the count; No stores nothing.
    void aLargeRunIsConfirmedFirst()
    {
        // 100001 is above the 100000 limit that needs confirmation. SetNextAnswer(false) answers
        // No to it.
        Type(Find<TDigitEdit>(*FFrm, "edtEndNum"), "100001");
        DialogSeam::ClearShown();
        DialogSeam::SetNextAnswer(false);
        FFrm->btnOKClick();
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Confirm), QStringList{"将生成 100001 个号码，确定吗？"});
        // The folder is new for this slot, so any number stored here would have come from this
        // run.
        QCOMPARE(StoredCount(), 0);
    }

    void shownModallyAndClosedByCancel()
    {
        FFrm->hide();
        // The single shot fires inside the modal loop that exec starts. It saves the defaults, 81
        // numbers, and Cancel then ends exec.
        QTimer::singleShot(0, FFrm, [this] {
            QVERIFY(FFrm->isModal());
            QTest::mouseClick(Find<QPushButton>(*FFrm, "btnOK"), Qt::LeftButton);
            QTest::mouseClick(Find<QPushButton>(*FFrm, "btnCancel"), Qt::LeftButton);
        });
        FFrm->exec();
        QVERIFY(!FFrm->isVisible());
        QCOMPARE(StoredCount(), 81);
        // Fields and counters are kept for the next showing.
        QCOMPARE(Counters(), QStringList({"81", "0", "19"}));
    }
};

// The QApplication is created before qExec, so every slot's init can build widgets.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    CreateNumFrmTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "CreateNumFrmTest.moc"
