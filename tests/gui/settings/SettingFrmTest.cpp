// The display settings dialog over a real draw screen, with a real settings file and background
// pictures in a temporary program folder: load, live saving, the picture check, colours and margins.

#include "gui/settings/SettingFrm.h"
#include "core/common/Convert.h"
#include "core/common/DataFolder.h"
#include "core/settings/IniHelper.h"
#include "core/settings/SettingLogic.h"
#include "gui/FindControl.h"
#include "gui/WindowFolder.h"
#include "gui/draw/CuePlayer.h"
#include "gui/draw/MainFrm.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/DrawWidgets.h"
#include "gui/widgets/FormHelper.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QFile>
#include <QFontComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Relative path of the settings file. It is used by Stored, by WriteIniString and, through Path,
// by ConfigPath.
const QString Ini = QStringLiteral("Data/Config.ini");
// Sentinel that Stored returns for a key absent from [Main].
const QString Missing = QStringLiteral("<missing>");

QString Stored(const QString &key)
{
    return ReadIniString("Main", key, Missing, Ini);
}

// Key names of DisplayKeys in table order. A full save is expected to write exactly these keys in
// this order.
QStringList DisplayKeyNames()
{
    QStringList keys;
    for (const TDisplayKey &key : DisplayKeys)
        keys << QString::fromLatin1(key.key);
    return keys;
}

// The operator picks an entry of a drop-down list.
void Choose(QComboBox *list, const QString &text)
{
    // The match is exact, and a missing entry fails the test with the text that was looked for.
    // setCurrentIndex alone does not emit activated, so it is emitted to start the dialog's
    // handling as a real choice would.
    const int index = list->findText(text, Qt::MatchExactly);
    QVERIFY2(index >= 0, qPrintable(text));
    list->setCurrentIndex(index);
    Q_EMIT list->activated(index);
}

} // namespace

// Each slot gets a fresh program folder with cue files from init. Frm builds the draw screen
// together with the dialog, and Open shows the dialog through the screen's menu.
class SettingFrmTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TWindowFolder> FDir;
    std::unique_ptr<TFrmMain> FFrm;
    // Not owned: the dialog is parented to the draw screen, so FFrm's reset deletes it.
    TfrmSetting *FDlg = nullptr;

    QString Path(const QString &relative) const { return FDir->path() + '/' + relative; }
    QString ConfigPath() const { return Path(Ini); }

    // An empty array when the file cannot be opened, for example when no save has created it.
    QByteArray ConfigBytes() const
    {
        QFile file(ConfigPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Keys of the settings file in the order they stand.
    QStringList ConfigKeys() const
    {
        // Keys are read line by line: the text before the first '=' on each line. Lines without
        // '=', such as "[Main]" or a blank line, are skipped. With CRLF lines the '\r' stays on
        // the value side, so the key stays clean.
        QStringList keys;
        for (const QByteArray &line : ConfigBytes().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                keys << QString::fromUtf8(line.left(eq));
        }
        return keys;
    }

    // A picture the draw screen can load, padded with zeros to exactly `bytes` (readers stop at its end).
    void MakePicture(const QString &name, qint64 bytes = -1)
    {
        // A 64×36 one-colour PNG, small enough to show as "1 KB" in the dialog.
        QImage image(64, 36, QImage::Format_RGB32);
        image.fill(QColor(0x20, 0x40, 0x80));
        QVERIFY(image.save(Path("Data/背景图片/" + name), "PNG"));
        // With a byte count, zeros are appended up to exactly that size, so 204800 makes a file of
        // exactly 200 KB. The check fails the test if the PNG alone is already larger.
        if (bytes >= 0) {
            QFile file(Path("Data/背景图片/" + name));
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.size() <= bytes);
            QVERIFY(file.write(QByteArray(bytes - file.size(), '\0')) >= 0);
        }
    }

    // Writes exactly these bytes, relative to the program folder.
    void MakeFile(const QString &relative, const QByteArray &content)
    {
        QFile file(Path(relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }

    // The draw screen and the dialog are created once per test. The request signal shows the
    // dialog without blocking, and displaySettingsChanged makes the screen re-read its settings
    // through InitSetting. The colour source lets the dialog ask what colour the screen shows for
    // a key.
    TFrmMain &Frm()
    {
        if (!FFrm) {
            FFrm = std::make_unique<TFrmMain>();
            FDlg = new TfrmSetting(FFrm.get());
            // Wired as the program entry wires them.
            QObject::connect(FFrm.get(), &TFrmMain::settingsWindowRequested, FDlg, [this] { ShowModeless(FDlg); });
            QObject::connect(FDlg, &TfrmSetting::displaySettingsChanged, FFrm.get(), &TFrmMain::InitSetting);
            FDlg->SetShownColorSource([this](const QString &key) { return FFrm->ShownColor(key); });
            // Shown at once, so the dialog and the key clicks work on visible windows.
            FFrm->show();
        }
        return *FFrm;
    }

    // Opens the dialog from the draw screen's menu, as the operator does.
    TfrmSetting &Open()
    {
        // The trigger builds the screen if needed and shows the dialog. Every dialog recorded up
        // to here, including those from the screen's start, is then forgotten, so the test counts
        // only what the dialog shows afterwards.
        Find<QAction>(Frm(), "NSetting")->trigger();
        DialogSeam::ClearShown();
        return *FDlg;
    }

private Q_SLOTS:
    void init()
    {
        // Problem() must be empty before the test goes on. InstallCues copies the short fixture as
        // the draw screen's cue files, and the test stops if that fails.
        FDir = std::make_unique<TWindowFolder>();
        QCOMPARE(FDir->Problem(), QString());
        QVERIFY(FDir->InstallCues(QFINDTESTDATA("../draw/fixtures/short.mp3")));
    }

    void cleanup()
    {
        // The dialog pointer is nulled because the dialog died with its parent. The folder goes
        // last.
        FFrm.reset(); // takes the dialog with it
        FDlg = nullptr;
        FDir.reset();
    }

    // --- Without a window ---------------------------------------------------------------------------

    void pictureSizeIsCountedInWholeKilobytesRoundedUp_data()
    {
        // Sizes are rounded up to whole kilobytes: 0→0, 1→1, 1024→1, 1025→2, and 204801→201.
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("kb");
        QTest::newRow("empty") << qint64(0) << qint64(0);
        QTest::newRow("one byte") << qint64(1) << qint64(1);
        QTest::newRow("1024") << qint64(1024) << qint64(1);
        QTest::newRow("1025") << qint64(1025) << qint64(2);
        QTest::newRow("204800") << qint64(204800) << qint64(200);
        QTest::newRow("204801") << qint64(204801) << qint64(201);
    }

    void pictureSizeIsCountedInWholeKilobytesRoundedUp()
    {
        QFETCH(qint64, bytes);
        QFETCH(qint64, kb);
        // The file holds exactly the given number of 'x' bytes. GetPicSizeKB takes only the name
        // and looks in the picture folder.
        MakeFile("Data/背景图片/p.jpg", QByteArray(bytes, 'x'));
        QCOMPARE(GetPicSizeKB("p.jpg"), kb);
        QCOMPARE(PicSizeText(kb), QString::number(kb) + " KB");
    }

    void pictureSizeOfWhatIsNoFileIsZero()
    {
        // A folder named like a picture counts as no file, just as an empty name and a missing
        // file do.
        QVERIFY(QDir().mkpath(Path("Data/背景图片/folder.jpg")));
        for (const QString &name : {QString(), QStringLiteral("missing.jpg"), QStringLiteral("folder.jpg")})
            QCOMPARE(GetPicSizeKB(name), qint64(0));
        // With the program folder moved to one that does not exist, the same name gives 0.
        DataFolder::SetProgramDir(FDir->path() + "/nowhere");
        QCOMPARE(GetPicSizeKB("p.jpg"), qint64(0));
    }

    void selectingByTextTakesTheLastExactMatch_data()
    {
        // SelectIndexByText returns the last index whose text equals the given one exactly, letter
        // case included. With no match it keeps the current index. In the list {a, b, a}, "a"
        // gives 2.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("selected");
        QTest::newRow("last of two") << "a" << -1 << 2;
        QTest::newRow("letter case counts") << "A" << 1 << 1;
        QTest::newRow("none equal keeps the selection") << "c" << 1 << 1;
        QTest::newRow("none equal, none selected") << "a " << -1 << -1;
        QTest::newRow("empty text") << "" << 0 << 0;
    }

    void selectingByTextTakesTheLastExactMatch()
    {
        QFETCH(QString, text);
        QFETCH(int, current);
        QFETCH(int, selected);
        QCOMPARE(SelectIndexByText({"a", "b", "a"}, text, current), selected);
    }

    void textsOfTheDialog()
    {
        // Time in hh:mm:ss with leading zeros and a trailing blank. The failure text joins the
        // class line and the message line with a single '\r'.
        QCOMPARE(SavedText(QTime(9, 5, 3)), QString("在 09:05:03 保存成功！ "));
        QCOMPARE(SavedText(QTime(23, 59, 59)), QString("在 23:59:59 保存成功！ "));
        QCOMPARE(FailureText("EConvertError", "'x' is not a valid integer value"),
                 QString("异常类名 Exception class：EConvertError\r异常信息 Exception Information：'x' is not a valid "
                         "integer value"));
        // The type name is the class name, with namespace for standard classes.
        QCOMPARE(ExceptionTypeName(EConvertError("x")), QString("EConvertError"));
        QCOMPARE(ExceptionTypeName(std::runtime_error("x")), QString("std::runtime_error"));
        // Trim drops ASCII blanks and tabs at both ends only, so the ideographic space before the
        // final blank survives.
        QCOMPARE(Trim(" \t年会 　 "), QString("年会 　")); // the ideographic space is part of the title
        // Sizes 15 to 120, one per point, give 106 entries.
        QCOMPARE(FontSizeItems().first(), QString("15"));
        QCOMPARE(FontSizeItems().last(), QString("120"));
        QCOMPARE(FontSizeItems().size(), 106);
    }

    // Every entry the lists offer is a text of the settings file that reads back as itself, shown under
    // a caption of its own that is no code identifier.
    void colourEntriesAreSettingsTextsUnderChineseCaptions()
    {
        const QList<TColorListEntry> entries = ColorListEntries();
        QSet<QString> texts, captions;
        QSet<TColor> colors;
        // Each entry's text must survive StringToColor followed by ColorToString unchanged. Its
        // caption holds no Latin letter and no '$'.
        for (const TColorListEntry &entry : entries) {
            texts << entry.Text;
            captions << entry.Caption;
            colors << StringToColor(entry.Text);
            QCOMPARE(ColorToString(StringToColor(entry.Text)), entry.Text);
            QVERIFY2(!entry.Caption.contains(QRegularExpression("[A-Za-z$]")), qPrintable(entry.Caption));
        }
        // Texts, captions and colours are all distinct. Equal colours would leave a stored colour
        // with two candidate entries.
        QCOMPARE(texts.size(), entries.size());
        QCOMPARE(captions.size(), entries.size());
        QCOMPARE(colors.size(), entries.size()); // one entry per colour, so a stored colour finds one
        for (const char *needed : {"clWhite", "clYellow", "clRed", "clMoneyGreen", "clBtnFace", "clNone"})
            QVERIFY(texts.contains(QString::fromLatin1(needed)));
        // The desktop element colours come after the plain ones.
        const auto element = [](const TColorListEntry &e) { return uint32_t(StringToColor(e.Text)) >> 24 == 0xFF; };
        const auto firstElement = std::find_if(entries.begin(), entries.end(), element);
        QVERIFY(std::none_of(entries.begin(), firstElement, element));
        // From the first element colour on, every entry except the last two is an element colour.
        QVERIFY(std::all_of(firstElement, entries.end() - 2, element));
        // The stored value is in blue-green-red byte order: $000080FF has FF as red, 80 as green
        // and 00 as blue, which reads #FF8000.
        QCOMPARE(OtherColorCaption(StringToColor("$000080FF")), QString("自定义 #FF8000"));
    }

    // --- Loading ---------------------------------------------------------------------------------

    void missingKeysShowTheDialogDefaultsAndTheLoadSavesNothing()
    {
        // No settings file exists, so every field shows its default.
        TfrmSetting &dlg = Open();
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.SettingLoadDone());
        // Filling the fields while loading writes nothing; the file still does not exist.
        QVERIFY(!QFile::exists(ConfigPath())); // the load's own changes are no changes
        QCOMPARE(Find<QLineEdit>(dlg, "edtMainTitle")->text(), QString("澜岳抽奖软件"));
        QCOMPARE(Find<QLineEdit>(dlg, "edtSubTitle")->text(), QString("抽奖仪式"));
        QCOMPARE(Find<QComboBox>(dlg, "cbbMainTitleFontSize")->currentText(), QString("30"));
        QCOMPARE(Find<QComboBox>(dlg, "cbbSubTitleFontSize")->currentText(), QString("25"));
        QCOMPARE(Find<QComboBox>(dlg, "cbbLuckyFontSize")->currentText(), QString("30"));
        QCOMPARE(Find<TColorBox>(dlg, "clrbxMainTitleFontColor")->ColorText(), QString("clWhite"));
        QCOMPARE(Find<TColorBox>(dlg, "clrbxSubTitleFontColor")->ColorText(), QString("clYellow"));
        QCOMPARE(Find<TColorBox>(dlg, "clrbxLuckyFontColor")->ColorText(), QString("clYellow"));
        // Every margin edit starts at "0".
        for (QLineEdit *edit : dlg.findChildren<TDigitEdit *>())
            QCOMPARE(edit->text(), QString("0"));
        // 宋体 where it is installed, otherwise the family that stands in for it on screen.
        for (QFontComboBox *fonts :
             {Find<QFontComboBox>(dlg, "cbbMainTitleFont"), Find<QFontComboBox>(dlg, "cbbSubTitleFont"),
              Find<QFontComboBox>(dlg, "cbbLuckyFont")})
            QCOMPARE(fonts->currentText(),
                     fonts->findText("宋体") >= 0 ? QString("宋体") : QFontInfo(QFont("宋体")).family());
        QCOMPARE(Find<QLabel>(dlg, "lblFileSize")->text(), QString("0 KB"));
        // With no pictures, the list selects nothing and the size reads 0 KB.
        QCOMPARE(Find<QComboBox>(dlg, "cbbBackgroundPicList")->currentIndex(), -1);

        // The first save writes all display keys in table order, with BackgroundPic empty.
        QTest::mouseClick(Find<QPushButton>(dlg, "btnSave"), Qt::LeftButton);
        QVERIFY(DialogSeam::ShownTexts(DialogSeam::TKind::Error).isEmpty());
        QCOMPARE(ConfigKeys(), DisplayKeyNames());
        QCOMPARE(Stored("BackgroundPic"), QString());
        QCOMPARE(Stored("MainTitleFontSize"), QString("30"));
        QCOMPARE(Stored("SubTitleFontColor"), QString("clYellow"));
        QCOMPARE(Stored("LuckyFont"), Find<QFontComboBox>(dlg, "cbbLuckyFont")->findText("宋体") >= 0
                                          ? Find<QFontComboBox>(dlg, "cbbLuckyFont")->currentText()
                                          : QString("宋体")); // kept where it is not installed
        QVERIFY(QRegularExpression("^在 \\d\\d:\\d\\d:\\d\\d 保存成功！ $")
                    .match(Find<QLabel>(dlg, "lblMsg")->text())
                    .hasMatch());
        // The draw screen took the dialog's values.
        QCOMPARE(Find<TDrawLabel>(Frm(), "lblLucky")->font().pointSize(), 30);
    }

    void loadThenSaveRoundTripsTheSettingsFile()
    {
        // The picture makes bg.png an offered entry.
        MakePicture("bg.png");
        // Building the screen also builds the dialog, whose font list supplies two installed
        // families.
        Frm(); // the font lists come from the dialog
        const QString fontA = Find<QFontComboBox>(*FDlg, "cbbMainTitleFont")->itemText(0);
        const QString fontB = Find<QFontComboBox>(*FDlg, "cbbMainTitleFont")
                                  ->itemText(Find<QFontComboBox>(*FDlg, "cbbMainTitleFont")->count() - 1);
        // One value per display key, in DisplayKeys order. The file uses CRLF lines and also holds
        // PrizeSort, a key the dialog does not own.
        const QStringList values = {"bg.png", "年会 2024", fontA,       "40", "clRed", "5", "6", "7",   "8",  "抽奖",
                                    fontB,    "20",        "$000080FF", "1",  "2",     "3", "4", fontA, "99", "clAqua"};
        QByteArray content = "[Main]\r\n";
        for (int i = 0; i < DisplayKeyCount; ++i)
            content += QByteArray(DisplayKeys[i].key) + '=' + values[i].toUtf8() + "\r\n";
        content += "PrizeSort=desc\r\n";
        MakeFile(Ini, content);

        TfrmSetting &dlg = Open();
        QCOMPARE(Find<QComboBox>(dlg, "cbbBackgroundPicList")->currentText(), QString("bg.png"));
        QCOMPARE(Find<QLabel>(dlg, "lblFileSize")->text(), QString("1 KB"));
        QCOMPARE(Find<QFontComboBox>(dlg, "cbbSubTitleFont")->currentText(), fontB);
        QCOMPARE(Find<QComboBox>(dlg, "cbbLuckyFontSize")->currentText(), QString("99"));
        QCOMPARE(Find<TDigitEdit>(dlg, "edtSubTitleRight")->text(), QString("4"));

        QTest::mouseClick(Find<QPushButton>(dlg, "btnSave"), Qt::LeftButton);
        QVERIFY(DialogSeam::ShownTexts(DialogSeam::TKind::Error).isEmpty());
        // Saving rewrites the file byte for byte: same keys, same order, same line ends, and
        // PrizeSort kept.
        QCOMPARE(ConfigBytes(), content);
        QCOMPARE(Find<TDrawLabel>(Frm(), "lblMainTitle")->text(), QString("年会 2024"));
        // $000080FF reaches the screen as the colour FF 80 00.
        QCOMPARE(Find<TDrawLabel>(Frm(), "lblSubTitle")->textColor(), QColor(0xFF, 0x80, 0x00));
    }

    // A stored family that is not installed here (a settings file written on another machine) shows as
    // the family the draw screen really draws it with, the dialog says so, and saves keep the stored
    // family until the operator chooses a font in that list. Which family stands in depends on the
    // system's fonts, so that expectation is read from the system; the stored family exists nowhere.
    void aFontThatIsNotInstalledIsKept()
    {
        // A family name that no system has.
        const QString nowhere = QStringLiteral("宋体 不存在的字体 7Q3X");
        Frm();
        auto *mainList = Find<QFontComboBox>(*FDlg, "cbbMainTitleFont");
        auto *luckyList = Find<QFontComboBox>(*FDlg, "cbbLuckyFont");
        // Entry 1 is needed as an installed family for the sub-title.
        QVERIFY(mainList->count() >= 2);
        const QString installed = mainList->itemText(1);
        QVERIFY(WriteIniString("Main", "MainTitleFont", nowhere, Ini));
        QVERIFY(WriteIniString("Main", "SubTitleFont", installed, Ini));
        QVERIFY(WriteIniString("Main", "LuckyFont", nowhere, Ini));

        TfrmSetting &dlg = Open();
        // drawn is the family the system substitutes when asked for the missing one.
        const QString drawn = QFontInfo(QFont(nowhere)).family();
        QVERIFY(drawn != nowhere);
        for (QFontComboBox *list : {mainList, luckyList}) {
            // With no matching entry, the list selects nothing and shows the substitute as its
            // placeholder text. Either way, the tooltip names both the stored family and the shown
            // one.
            const QString shown = list->currentIndex() >= 0 ? list->currentText() : list->placeholderText();
            QCOMPARE(shown, list->findText(drawn) >= 0 ? list->itemText(list->findText(drawn)) : drawn);
            QVERIFY(list->toolTip().contains(nowhere) && list->toolTip().contains(shown));
        }
        // An installed family is selected normally and gets no tooltip.
        QCOMPARE(Find<QFontComboBox>(dlg, "cbbSubTitleFont")->currentText(), installed);
        QVERIFY(Find<QFontComboBox>(dlg, "cbbSubTitleFont")->toolTip().isEmpty());
        auto *note = Find<QLabel>(dlg, "lblFontNote");
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(),
                 QString("字体“%1”未安装，列表中显示的是屏幕实际使用的字体；不更换字体时仍保存原字体。").arg(nowhere));

        // A change elsewhere, and "应用": the stored family stays.
        Find<QLineEdit>(dlg, "edtMainTitle")->setText("年会");
        QCOMPARE(Stored("MainTitle"), QString("年会"));
        QTest::mouseClick(Find<QPushButton>(dlg, "btnSave"), Qt::LeftButton);
        QCOMPARE(Stored("MainTitleFont"), nowhere);
        QCOMPARE(Stored("SubTitleFont"), installed);
        QCOMPARE(Stored("LuckyFont"), nowhere);

        // The operator chooses a font for the main title: that one is saved; the names' font stays kept.
        mainList->setCurrentIndex(mainList->currentIndex() == 0 ? 1 : 0);
        QCOMPARE(Stored("MainTitleFont"), mainList->currentText());
        QCOMPARE(Stored("LuckyFont"), nowhere);
        QVERIFY(mainList->toolTip().isEmpty());
        QVERIFY(note->isVisible());

        // Shown again: the file decides again.
        dlg.close();
        // Opening again re-reads the file. With every family installed, the note hides and the
        // placeholder is cleared.
        QVERIFY(WriteIniString("Main", "LuckyFont", installed, Ini));
        Open();
        QVERIFY(!note->isVisible());
        QCOMPARE(luckyList->currentText(), installed);
        QVERIFY(luckyList->placeholderText().isEmpty());
    }

    // A family listed with its foundry ("C059 [urw]" where two foundries have it): the stored family
    // finds that entry instead of falling back to another font. The machine-independent rule is
    // FontEntryOfFamily's; here on the fonts of the set-up (openbox brings the URW fonts).
    void aFamilyListedWithItsFoundryIsFound()
    {
        // A bare family matches its first foundry entry. A full entry text matches that entry
        // ignoring case. A prefix of a family matches nothing, and an empty name matches nothing
        // either.
        const QStringList entries = {"C059 [UKWN]", "C059 [urw]", "DejaVu Sans", "Noto Sans [GOOG]"};
        QCOMPARE(FontEntryOfFamily(entries, "C059"), 0);
        QCOMPARE(FontEntryOfFamily(entries, "c059 [urw]"), 1);
        QCOMPARE(FontEntryOfFamily(entries, "Noto Sans"), 3);
        QCOMPARE(FontEntryOfFamily(entries, "DejaVu"), -1);
        QCOMPARE(FontEntryOfFamily(entries, ""), -1);

        Frm();
        auto *list = Find<QFontComboBox>(*FDlg, "cbbMainTitleFont");
        QString entry;
        // Looks for any installed entry listed with a bracketed foundry. The test skips on systems
        // without one.
        for (int i = 0; i < list->count() && entry.isEmpty(); ++i) {
            if (list->itemText(i).endsWith(']'))
                entry = list->itemText(i);
        }
        if (entry.isEmpty())
            QSKIP("no font here is listed with its foundry");
        // Only the family, without " [foundry]", is stored.
        const QString family = entry.left(entry.lastIndexOf(" ["));
        QVERIFY(WriteIniString("Main", "MainTitleFont", family, Ini));
        TfrmSetting &dlg = Open();
        QVERIFY2(list->currentText().startsWith(family + " ["), qPrintable(list->currentText()));
        // The entry found is saved with its foundry.
        QTest::mouseClick(Find<QPushButton>(dlg, "btnSave"), Qt::LeftButton);
        QCOMPARE(Stored("MainTitleFont"), list->currentText());
    }

    void aStoredSizeOutsideTheListLeaves15_data()
    {
        // Only the exact numbers 15 to 120 are valid. A value out of range, a non-number, a number
        // with a unit, or an empty value all show 15, and saving then writes 15.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("above") << "121"
                               << "15";
        QTest::newRow("below") << "14"
                               << "15";
        QTest::newRow("no number") << "大"
                                   << "15";
        QTest::newRow("with a unit") << "40pt"
                                     << "15";
        QTest::newRow("empty") << ""
                               << "15";
        QTest::newRow("largest") << "120"
                                 << "120";
    }

    void aStoredSizeOutsideTheListLeaves15()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QVERIFY(WriteIniString("Main", "SubTitleFontSize", stored, Ini));
        TfrmSetting &dlg = Open();
        QCOMPARE(Find<QComboBox>(dlg, "cbbSubTitleFontSize")->currentText(), shown);
        QTest::mouseClick(Find<QPushButton>(dlg, "btnSave"), Qt::LeftButton);
        QCOMPARE(Stored("SubTitleFontSize"), shown);
    }

    // --- Live saving -----------------------------------------------------------------------------

    void typingTwoCharactersSavesAndAppliesTwice()
    {
        // end(false) puts the cursor at the end without selecting, so each key appends one
        // character.
        TfrmSetting &dlg = Open();
        Find<QLineEdit>(dlg, "edtMainTitle")->setFocus();
        Find<QLineEdit>(dlg, "edtMainTitle")->end(false);
        // Each key press saves and applies on its own, so two presses mean two saves.
        QTest::keyClick(Find<QLineEdit>(dlg, "edtMainTitle"), 'A');
        QCOMPARE(Stored("MainTitle"), QString("澜岳抽奖软件A"));
        QCOMPARE(Find<TDrawLabel>(Frm(), "lblMainTitle")->text(), QString("澜岳抽奖软件A"));
        QTest::keyClick(Find<QLineEdit>(dlg, "edtMainTitle"), 'B');
        QCOMPARE(Stored("MainTitle"), QString("澜岳抽奖软件AB"));
        QCOMPARE(Find<TDrawLabel>(Frm(), "lblMainTitle")->text(), QString("澜岳抽奖软件AB"));
        QVERIFY(Find<QLabel>(dlg, "lblMsg")->text().endsWith(" 保存成功！ "));
        QVERIFY(DialogSeam::ShownTexts(DialogSeam::TKind::Error).isEmpty());
    }

    void eachKindOfFieldSavesAndAppliesAtOnce()
    {
        TfrmSetting &dlg = Open();
        TFrmMain &frm = Frm();

        // The stored and drawn sub-title is trimmed, while the edit keeps the blanks as typed.
        Find<QLineEdit>(dlg, "edtSubTitle")->setText("  年终 抽奖  ");
        QCOMPARE(Stored("SubTitle"), QString("年终 抽奖"));
        QCOMPARE(Find<QLineEdit>(dlg, "edtSubTitle")->text(),
                 QString("  年终 抽奖  ")); // the edit keeps what was typed
        QCOMPARE(Find<TDrawLabel>(frm, "lblSubTitle")->text(), QString("年终 抽奖"));

        Find<QComboBox>(dlg, "cbbLuckyFontSize")
            ->setCurrentIndex(Find<QComboBox>(dlg, "cbbLuckyFontSize")->findText("48"));
        QCOMPARE(Stored("LuckyFontSize"), QString("48"));
        QCOMPARE(Find<TDrawLabel>(frm, "lblLucky")->font().pointSize(), 48);

        const QString family = Find<QFontComboBox>(dlg, "cbbSubTitleFont")->itemText(0);
        Find<QFontComboBox>(dlg, "cbbSubTitleFont")->setCurrentIndex(0);
        QCOMPARE(Stored("SubTitleFont"), family);
        QCOMPARE(Find<TDrawLabel>(frm, "lblSubTitle")->font().family(), family);

        // The colour is chosen by caption, and its entry text is what gets written.
        Find<TColorBox>(dlg, "clrbxLuckyFontColor")
            ->setCurrentIndex(Find<TColorBox>(dlg, "clrbxLuckyFontColor")->findText("白色"));
        QCOMPARE(Stored("LuckyFontColor"), QString("clWhite"));
        QCOMPARE(Find<TDrawLabel>(frm, "lblLucky")->textColor(), QColor(Qt::white));

        // ud1 steps the main title's top margin from 0 to 1, and the label moves down by one
        // pixel.
        const int top = Find<TDrawLabel>(frm, "lblMainTitle")->y();
        QTest::mouseClick(Find<TUpDown>(dlg, "ud1")->btnUp, Qt::LeftButton);
        QCOMPARE(Stored("MainTitleTop"), QString("1"));
        QCOMPARE(Find<TDrawLabel>(frm, "lblMainTitle")->y(), top + 1);

        Find<TDigitEdit>(dlg, "edtMainTitleLeft")->clear();
        QCOMPARE(Stored("MainTitleLeft"), QString()); // an emptied margin is written empty
        QVERIFY(DialogSeam::ShownTexts(DialogSeam::TKind::Error).isEmpty());
    }

    // --- Background pictures ---------------------------------------------------------------------

    void choosingABackgroundChecksItsSize_data()
    {
        // 204800 bytes is exactly 200 KB and is accepted. One byte more counts as 201 KB and is
        // refused.
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("200 KB exactly") << qint64(204800) << "200 KB" << true;
        QTest::newRow("one byte more") << qint64(204801) << "201 KB" << false;
    }

    void choosingABackgroundChecksItsSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, sizeText);
        QFETCH(bool, accepted);
        MakePicture("big.png", bytes);
        MakePicture("small.png");
        TfrmSetting &dlg = Open();
        // The cache key of the screen's picture before the choice, to show later that the refused
        // picture never replaced it.
        const QPixmap before = Find<TDrawImage>(Frm(), "imgBg")->picture();

        Choose(Find<QComboBox>(dlg, "cbbBackgroundPicList"), "big.png");
        QCOMPARE(Find<QLabel>(dlg, "lblFileSize")->text(), sizeText);
        if (accepted) {
            QVERIFY(DialogSeam::ShownTexts(DialogSeam::TKind::Error).isEmpty());
            QCOMPARE(Stored("BackgroundPic"), QString("big.png"));
            QCOMPARE(Find<TDrawImage>(Frm(), "imgBg")->picture().size(), QSize(64, 36));
            return;
        }
        // A refused picture raises one error, writes no file and leaves the screen's picture as it
        // was.
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Error), QStringList{"背景图片不能大于 200 KB！"});
        QVERIFY(!QFile::exists(ConfigPath()));
        QCOMPARE(Find<TDrawImage>(Frm(), "imgBg")->picture().cacheKey(), before.cacheKey());

        // While it stays the current entry, every change and 应用 is refused the same way.
        DialogSeam::ClearShown();
        // While the large picture stays selected, the text change and the save button each raise
        // the same error. That makes two errors, and still no file is written and no title is
        // applied.
        Find<QLineEdit>(dlg, "edtMainTitle")->setText("新标题");
        QTest::mouseClick(Find<QPushButton>(dlg, "btnSave"), Qt::LeftButton);
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Error), QStringList(2, "背景图片不能大于 200 KB！"));
        QVERIFY(!QFile::exists(ConfigPath()));
        QCOMPARE(Find<TDrawLabel>(Frm(), "lblMainTitle")->text(), QString("澜岳抽奖软件"));

        // Choosing the small picture saves everything pending, the new title included.
        Choose(Find<QComboBox>(dlg, "cbbBackgroundPicList"), "small.png");
        QCOMPARE(Stored("BackgroundPic"), QString("small.png"));
        QCOMPARE(Stored("MainTitle"), QString("新标题"));
        QCOMPARE(Find<QLabel>(dlg, "lblFileSize")->text(), QString("1 KB"));
    }

    void aStoredPictureNoLongerThereIsWrittenEmpty()
    {
        // The stored picture no longer exists, so the list of one entry selects nothing, the size
        // reads 0 KB, and the next save writes BackgroundPic empty.
        MakePicture("a.png");
        QVERIFY(WriteIniString("Main", "BackgroundPic", "gone.png", Ini));
        TfrmSetting &dlg = Open();
        QCOMPARE(Find<QComboBox>(dlg, "cbbBackgroundPicList")->currentIndex(), -1);
        QCOMPARE(Find<QComboBox>(dlg, "cbbBackgroundPicList")->count(), 1);
        QCOMPARE(Find<QLabel>(dlg, "lblFileSize")->text(), QString("0 KB"));
        Find<TDigitEdit>(dlg, "edtSubTitleTop")->setText("3");
        QCOMPARE(Stored("BackgroundPic"), QString());

        // After a refresh no entry is selected either, until a picture is chosen again.
        Choose(Find<QComboBox>(dlg, "cbbBackgroundPicList"), "a.png");
        QCOMPARE(Stored("BackgroundPic"), QString("a.png"));
        MakePicture("b.png");
        QTest::mouseClick(Find<QPushButton>(dlg, "btnRefreshBackgroundPicList"), Qt::LeftButton);
        QCOMPARE(Find<QComboBox>(dlg, "cbbBackgroundPicList")->count(), 2);
        QCOMPARE(Find<QComboBox>(dlg, "cbbBackgroundPicList")->currentIndex(), -1);
        Find<TDigitEdit>(dlg, "edtSubTitleTop")->setText("4");
        QCOMPARE(Stored("BackgroundPic"), QString());
        QVERIFY(DialogSeam::ShownTexts(DialogSeam::TKind::Error).isEmpty());
    }

    // A title pasted with a line break keeps one line: the break becomes a blank, the save goes through,
    // and the file is never blamed for a value it cannot hold.
    void aTitlePastedWithALineBreakStaysOneLine()
    {
        TfrmSetting &dlg = Open();
        for (const char *edit : {"edtMainTitle", "edtSubTitle"}) {
            auto *title = Find<QLineEdit>(dlg, edit);
            title->clear();
            // Each line break becomes one blank, so "\r\n" gives two: "年会 抽奖  2024".
            QGuiApplication::clipboard()->setText("年会\n抽奖\r\n2024");
            title->paste();
            QCOMPARE(title->text(), QString("年会 抽奖  2024"));
        }
        QCOMPARE(Stored("MainTitle"), QString("年会 抽奖  2024"));
        QCOMPARE(Stored("SubTitle"), QString("年会 抽奖  2024"));
        QCOMPARE(Find<TDrawLabel>(Frm(), "lblMainTitle")->text(), QString("年会 抽奖  2024"));
        QVERIFY(DialogSeam::ShownTexts(DialogSeam::TKind::Error).isEmpty());
    }

    // Only pictures the draw screen can show are offered: a file no reader takes never becomes the
    // background.
    void aBackgroundThatIsNoPictureIsNotOffered()
    {
        // Two files under picture extensions that the test expects no image reader to take, next
        // to one real picture.
        MakeFile("Data/背景图片/bad.jpg", "not a picture");
        MakeFile("Data/背景图片/舞台.webp", "RIFF....WEBPVP8 ");
        MakePicture("good.png");
        TfrmSetting &dlg = Open();
        auto *list = Find<QComboBox>(dlg, "cbbBackgroundPicList");
        QCOMPARE(list->findText("bad.jpg"), -1);
        QCOMPARE(list->findText("舞台.webp"), -1);
        QVERIFY(list->findText("good.png") >= 0);
    }

    // --- A settings file that cannot be written ----------------------------------------------------

    void aReadOnlySettingsFileIsReportedAndTheScreenStays()
    {
        // The title is stored first, then the file is made read-only, so the screen starts with
        // that title.
        QVERIFY(WriteIniString("Main", "MainTitle", "旧标题", Ini));
        QVERIFY(QFile::setPermissions(ConfigPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QByteArray before = ConfigBytes();
        TfrmSetting &dlg = Open();
        QCOMPARE(Find<TDrawLabel>(Frm(), "lblMainTitle")->text(), QString("旧标题"));

        // The text change and the save each fail, one error apiece. The first error names the file
        // in native separators.
        Find<QLineEdit>(dlg, "edtMainTitle")->setText("新标题");
        QTest::mouseClick(Find<QPushButton>(dlg, "btnSave"), Qt::LeftButton);
        const QStringList errors = DialogSeam::ShownTexts(DialogSeam::TKind::Error);
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors[0].contains(QDir::toNativeSeparators(ConfigPath())), qPrintable(errors[0]));
        QVERIFY(errors[0].contains("无法写入"));
        // After the failures no saved text appears, the screen keeps the old title, and the file
        // keeps its bytes.
        QCOMPARE(Find<QLabel>(dlg, "lblMsg")->text(), QString());
        QCOMPARE(Find<TDrawLabel>(Frm(), "lblMainTitle")->text(), QString("旧标题"));
        QCOMPARE(ConfigBytes(), before);

        // Writable again, the next change goes through.
        QVERIFY(QFile::setPermissions(ConfigPath(), QFile::ReadOwner | QFile::WriteOwner));
        Find<QLineEdit>(dlg, "edtMainTitle")->setText("新标题2");
        QCOMPARE(Find<TDrawLabel>(Frm(), "lblMainTitle")->text(), QString("新标题2"));
        QVERIFY(!Find<QLabel>(dlg, "lblMsg")->text().isEmpty());
    }

    void aMissingDataFolderIsReported()
    {
        TfrmSetting &dlg = Open();
        // The Data folder vanishes after opening, so the next change fails once without reaching
        // the screen.
        QVERIFY(QDir(Path("Data")).removeRecursively());
        Find<QLineEdit>(dlg, "edtMainTitle")->setText("新标题");
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Error).size(), 1);
        QCOMPARE(Find<QLabel>(dlg, "lblMsg")->text(), QString());
        QCOMPARE(Find<TDrawLabel>(Frm(), "lblMainTitle")->text(), QString("澜岳抽奖软件"));
    }

    // Phones in the hall: everything off until the operator turns it on; each change written at once, a
    // port outside 1..65535 refused and the saved one shown again.
    void thePhoneSettingsAreOffAndWrittenAtTheirChange()
    {
        TfrmSetting &dlg = Open();
        QCOMPARE(Find<QGroupBox>(dlg, "grpPhone")->title(), QString("手机互动"));
        for (const char *box : {"chkPhoneServer", "chkDrawSignedInOnly", "chkPhoneOpenJoin"})
            QVERIFY2(!Find<QCheckBox>(dlg, box)->isChecked(), box);
        auto *port = Find<QLineEdit>(dlg, "edtPhonePort");
        auto *address = Find<QLineEdit>(dlg, "edtPhoneAddress");
        // The port starts at 8686 and the address empty, and nothing is written before a change.
        QCOMPARE(port->text(), QString("8686"));
        QCOMPARE(address->text(), QString());
        QVERIFY(!QFile::exists(ConfigPath()));

        const std::pair<const char *, const char *> flags[] = {{"chkPhoneServer", "PhoneServer"},
                                                               {"chkDrawSignedInOnly", "DrawSignedInOnly"},
                                                               {"chkPhoneOpenJoin", "PhoneOpenJoin"}};
        // Each click turns a flag on and writes "1" at once.
        for (const auto &[box, key] : flags) {
            Find<QCheckBox>(dlg, box)->click();
            QCOMPARE(Stored(key), QString("1"));
        }
        // 70000 and 0 are refused and the saved 8686 comes back. Since 8686 was never written, its
        // key stays missing, while 9000 is stored. The signal is emitted because setText alone
        // does not emit editingFinished.
        const std::pair<const char *, const char *> ports[] = {{"70000", "8686"}, {"0", "8686"}, {"9000", "9000"}};
        for (const auto &[typed, shown] : ports) {
            port->setText(typed);
            Q_EMIT port->editingFinished();
            QCOMPARE(port->text(), QString(shown));
            QCOMPARE(Stored("PhonePort"), QString(shown) == "8686" ? Missing : QString(shown));
        }
        // The address is trimmed before it is stored.
        address->setText(" 127.0.0.1 ");
        Q_EMIT address->editingFinished();
        QCOMPARE(Stored("PhoneAddress"), QString("127.0.0.1"));
        QVERIFY(DialogSeam::ShownTexts(DialogSeam::TKind::Error).isEmpty());
    }

    // --- Colours -----------------------------------------------------------------------------------

    // The projector's settings: shown without writing anything, each written at its change and applied.
    void theProjectorSettingsAreWrittenAtTheirChange()
    {
        TfrmSetting &dlg = Open();
        auto *screens = Find<QComboBox>(dlg, "cbbDrawScreen");
        // The list holds the automatic entry plus one entry per screen. Each screen entry starts
        // with the screen's name.
        QCOMPARE(screens->count(), QGuiApplication::screens().size() + 1);
        QCOMPARE(screens->itemText(0), QString("自动"));
        QVERIFY(screens->itemText(1).startsWith(QGuiApplication::screens().first()->name() + "（"));
        // Scaling starts on and presenter keys off, and nothing is written.
        QVERIFY(Find<QCheckBox>(dlg, "chkScaleWithScreen")->isChecked());
        QVERIFY(!Find<QCheckBox>(dlg, "chkPresenterKeys")->isChecked());
        QVERIFY(!QFile::exists(ConfigPath()));

        // Each box writes its own key only; DrawScreen stays unwritten.
        Find<QCheckBox>(dlg, "chkPresenterKeys")->click();
        QCOMPARE(Stored("PresenterKeys"), QString("1"));
        Find<QCheckBox>(dlg, "chkScaleWithScreen")->click();
        QCOMPARE(Stored("ScaleWithScreen"), QString("0"));
        QCOMPARE(Stored("DrawScreen"), Missing);
        QVERIFY(DialogSeam::ShownTexts(DialogSeam::TKind::Error).isEmpty());
        // The draw screen applied them: a clicker's "next" plans the draw as Space would.
        QTest::keyClick(&Frm(), Qt::Key_PageDown);
        QVERIFY(Frm().CurStatus() != TFrmMain::ExeRun);
    }

    void storedColoursAreShownAndWrittenBack_data()
    {
        // Columns: the stored text, the text a save writes back, the entry's caption, and the
        // colour the screen shows.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QColor>("onScreen");
        const auto row = [](const char *name, const char *stored, const char *written, const char *caption,
                            const QColor &color) {
            QTest::newRow(name) << stored << written << QString::fromUtf8(caption) << color;
        };
        row("name", "clRed", "clRed", "红色", Qt::red);
        // Names match in any letter case and are written in their listed form.
        row("name in other case", "CLRED", "clRed", "红色", Qt::red);
        // Decimal 255 is $000000FF, pure red, and comes back as clRed.
        row("decimal of a named colour", "255", "clRed", "红色", Qt::red);
        row("dollar form of a named colour", "$00FFFFFF", "clWhite", "白色", Qt::white);
        row("colour offered without a name", "$0000D7FF", "$0000D7FF", "金色", QColor(0xFF, 0xD7, 0x00));
        row("colour not offered", "$000080FF", "$000080FF", "自定义 #FF8000", QColor(0xFF, 0x80, 0x00));
        // 1193046 is 0x123456: red 56, green 34, blue 12, so it reads #563412.
        row("decimal not offered", "1193046", "$00123456", "自定义 #563412", QColor(0x56, 0x34, 0x12));
        row("desktop colour", "clBtnFace", "clBtnFace", "系统颜色：按钮表面", ToQColor(StringToColor("clBtnFace")));
    }

    void storedColoursAreShownAndWrittenBack()
    {
        QFETCH(QString, stored);
        QFETCH(QString, written);
        QFETCH(QString, caption);
        QFETCH(QColor, onScreen);
        QVERIFY(WriteIniString("Main", "SubTitleFontColor", stored, Ini));
        TfrmSetting &dlg = Open();
        TColorBox *box = Find<TColorBox>(dlg, "clrbxSubTitleFontColor");
        QCOMPARE(box->currentText(), caption);
        QCOMPARE(box->ColorText(), written);
        // The stored colour selects a real entry, below the last one.
        QVERIFY(box->currentIndex() < box->OtherIndex());
        QTest::mouseClick(Find<QPushButton>(dlg, "btnSave"), Qt::LeftButton);
        QCOMPARE(Stored("SubTitleFontColor"), written);
        QCOMPARE(Find<TDrawLabel>(Frm(), "lblSubTitle")->textColor(), onScreen);
        // A second showing finds the colour again instead of adding it twice.
        const int count = box->count();
        dlg.close();
        Open();
        QCOMPARE(box->count(), count);
        QCOMPARE(box->currentText(), caption);
    }

    void anUnreadableColourKeepsTheScreenColourUntilOneIsPicked()
    {
        // A colour text that cannot be read: the screen shows one error at start. Only that colour
        // falls back to white, while the sub-title still applies.
        QVERIFY(WriteIniString("Main", "MainTitleFontColor", "金色", Ini));
        QVERIFY(WriteIniString("Main", "SubTitle", "副标题", Ini));
        TFrmMain &frm = Frm(); // that colour falls back to the default alone: the sub-title applies
        QCOMPARE(Find<TDrawLabel>(frm, "lblSubTitle")->text(), QString("副标题"));
        const QColor shown = Find<TDrawLabel>(frm, "lblMainTitle")->textColor();
        QCOMPARE(shown, QColor(Qt::white));
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Error).size(), 1);
        DialogSeam::ClearShown();

        TfrmSetting &dlg = Open();
        // The dialog selects no entry for that colour.
        QCOMPARE(Find<TColorBox>(dlg, "clrbxMainTitleFontColor")->currentIndex(), -1);
        // Saving raises no error and writes a colour that reads back as the white on screen.
        QTest::mouseClick(Find<QPushButton>(dlg, "btnSave"), Qt::LeftButton);
        QVERIFY(DialogSeam::ShownTexts(DialogSeam::TKind::Error).isEmpty());
        QCOMPARE(Find<TDrawLabel>(frm, "lblMainTitle")->textColor(), shown);
        QCOMPARE(Find<TDrawLabel>(frm, "lblSubTitle")->text(), QString("副标题")); // the rest applies now
        QCOMPARE(ToQColor(StringToColor(Stored("MainTitleFontColor"))), shown);
        QCOMPARE(Find<TColorBox>(dlg, "clrbxMainTitleFontColor")->currentIndex(), -1);

        // Picking yellow then writes clYellow and applies it.
        Find<TColorBox>(dlg, "clrbxMainTitleFontColor")
            ->setCurrentIndex(Find<TColorBox>(dlg, "clrbxMainTitleFontColor")->findText("黄色"));
        QCOMPARE(Stored("MainTitleFontColor"), QString("clYellow"));
        QCOMPARE(Find<TDrawLabel>(frm, "lblMainTitle")->textColor(), QColor(Qt::yellow));
    }

    void theLastEntryPicksAnyColour_data()
    {
        // An invalid colour means the colour dialog is cancelled.
        QTest::addColumn<QColor>("picked"); // invalid: the dialog is cancelled
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("newEntry");
        QTest::newRow("not offered") << QColor(0xFF, 0x80, 0x00) << "$000080FF" << true;
        QTest::newRow("with a name") << QColor(Qt::white) << "clWhite" << false;
        QTest::newRow("cancelled") << QColor() << "clYellow" << false;
    }

    void theLastEntryPicksAnyColour()
    {
        QFETCH(QColor, picked);
        QFETCH(QString, written);
        QFETCH(bool, newEntry);
        TfrmSetting &dlg = Open();
        TColorBox *box = Find<TColorBox>(dlg, "clrbxLuckyFontColor");
        const int count = box->count();
        QColor offered;
        // The zero-delay callback runs inside the modal colour dialog that the End key opens. It
        // records the offered colour, then accepts the picked colour or cancels. A QVERIFY failure
        // here leaves only the callback.
        QTimer::singleShot(0, this, [&] {
            auto *colors = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            QVERIFY(colors);
            offered = colors->currentColor();
            if (picked.isValid()) {
                colors->setCurrentColor(picked);
                colors->accept();
            } else {
                colors->reject();
            }
        });
        box->setFocus();
        // End selects the last entry, which opens the colour dialog. The call returns after the
        // dialog closes.
        QTest::keyClick(box, Qt::Key_End);     // the keyboard's way to the last entry
        QCOMPARE(offered, QColor(Qt::yellow)); // the dialog starts from the current colour
        // A colour not offered adds one entry before the last. A named colour selects its entry,
        // and cancelling keeps yellow. The last entry always stays the picker.
        QCOMPARE(box->ColorText(), written);
        QCOMPARE(box->count(), count + (newEntry ? 1 : 0));
        QCOMPARE(box->itemText(box->count() - 1), QString("其他颜色…"));
        if (picked.isValid()) {
            QCOMPARE(Stored("LuckyFontColor"), written);
            QCOMPARE(Find<TDrawLabel>(Frm(), "lblLucky")->textColor(), picked);
        } else {
            // After a cancel nothing is written.
            QVERIFY(!QFile::exists(ConfigPath())); // nothing changed, nothing saved
        }
    }

    // --- Margins -----------------------------------------------------------------------------------

    void spinnersAreBoundToTheEditAtTheirLeft()
    {
        TfrmSetting &dlg = Open();
        const std::pair<TUpDown *, TDigitEdit *> pairs[] = {
            {Find<TUpDown>(dlg, "ud1"), Find<TDigitEdit>(dlg, "edtMainTitleTop")},
            {Find<TUpDown>(dlg, "ud2"), Find<TDigitEdit>(dlg, "edtMainTitleBottom")},
            {Find<TUpDown>(dlg, "ud3"), Find<TDigitEdit>(dlg, "edtMainTitleLeft")},
            {Find<TUpDown>(dlg, "ud4"), Find<TDigitEdit>(dlg, "edtMainTitleRight")},
            {Find<TUpDown>(dlg, "ud5"), Find<TDigitEdit>(dlg, "edtSubTitleTop")},
            {Find<TUpDown>(dlg, "ud6"), Find<TDigitEdit>(dlg, "edtSubTitleBottom")},
            {Find<TUpDown>(dlg, "ud7"), Find<TDigitEdit>(dlg, "edtSubTitleLeft")},
            {Find<TUpDown>(dlg, "ud8"), Find<TDigitEdit>(dlg, "edtSubTitleRight")}};
        // ud1 to ud8 each belong to one edit, share its parent, sit right after its right edge,
        // and range from 0 to 70.
        for (const auto &[spinner, edit] : pairs) {
            QCOMPARE(spinner->Associate(), edit);
            QCOMPARE(spinner->parentWidget(), edit->parentWidget());
            QCOMPARE(spinner->x(), edit->geometry().right() + 1);
            QCOMPARE(spinner->Min(), 0);
            QCOMPARE(spinner->Max(), 70);
        }
    }

    void spinnerStepsStayWithinTheRange_data()
    {
        // A step first clamps into 0..70, so 95 down gives 69. An empty edit counts as 0, so up
        // gives 1.
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("result");
        QTest::newRow("up") << "0" << int(Qt::Key_Up) << "1";
        QTest::newRow("up at the top") << "70" << int(Qt::Key_Up) << "70";
        QTest::newRow("down at the bottom") << "0" << int(Qt::Key_Down) << "0";
        QTest::newRow("down from beyond the top") << "95" << int(Qt::Key_Down) << "69";
        QTest::newRow("up from empty") << "" << int(Qt::Key_Up) << "1";
    }

    void spinnerStepsStayWithinTheRange()
    {
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(QString, result);
        TfrmSetting &dlg = Open();
        // Setting "5" first makes the start text a real change even when the start is "0", so it
        // is saved.
        Find<TDigitEdit>(dlg, "edtSubTitleBottom")->setText("5");
        Find<TDigitEdit>(dlg, "edtSubTitleBottom")->setText(start);
        // A margin typed beyond 70 is stored as it stands.
        QCOMPARE(Stored("SubTitleBottom"), start); // beyond 70 is written as it stands
        QTest::keyClick(Find<TDigitEdit>(dlg, "edtSubTitleBottom"), Qt::Key(key));
        QCOMPARE(Find<TDigitEdit>(dlg, "edtSubTitleBottom")->text(), result);
        QCOMPARE(Stored("SubTitleBottom"), result);
        // The spinner's buttons step the same way.
        QTest::mouseClick(Find<TUpDown>(dlg, "ud6")->btnDown, Qt::LeftButton);
        // The down button steps one below the result, but never below 0.
        QCOMPARE(Find<TDigitEdit>(dlg, "edtSubTitleBottom")->text(), QString::number(std::max(0, result.toInt() - 1)));
    }

    void marginEditsTakeOnlyDigits()
    {
        TfrmSetting &dlg = Open();
        TDigitEdit *edit = Find<TDigitEdit>(dlg, "edtMainTitleRight");
        edit->setFocus();
        edit->end(false);
        // Only digits are taken: "1" and "2" are appended to "0", giving "012".
        QTest::keyClicks(edit, "1a -2.");
        QCOMPARE(edit->text(), QString("012"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QString("01"));
        QCOMPARE(Stored("MainTitleRight"), QString("01"));

        // A pasted text keeps only its digits: 3 and 4.
        QGuiApplication::clipboard()->setText("x3,4y");
        QTest::keySequence(edit, QKeySequence::Paste);
        QCOMPARE(edit->text(), QString("0134"));

        // The context menu's paste goes through the same filter.
        QGuiApplication::clipboard()->setText("第5排");
        edit->selectAll();
        // The context menu's paste replaces the selection with "5" alone. The action is found by
        // Qt's own "&Paste" label.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(edit, &menuEvent);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction *paste = nullptr;
        for (QAction *action : menu->actions())
            if (action->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste")))
                paste = action;
        QVERIFY(paste);
        paste->trigger();
        menu->close();
        QCOMPARE(edit->text(), QString("5"));

        edit->selectAll();
        // An input-method commit keeps ASCII digits only: the full-width 5 and the ideographic
        // numeral are dropped, leaving "7".
        QInputMethodEvent commit;
        commit.setCommitString("５六7");
        QApplication::sendEvent(edit, &commit);
        QCOMPARE(edit->text(), QString("7"));
        QCOMPARE(Stored("MainTitleRight"), QString("7"));

        // Text the program sets is taken as it is: a stored negative margin shows unchanged.
        QVERIFY(WriteIniString("Main", "SubTitleLeft", "-20", Ini));
        dlg.close();
        Open();
        QCOMPARE(Find<TDigitEdit>(dlg, "edtSubTitleLeft")->text(), QString("-20"));
    }

    // --- Window ----------------------------------------------------------------------------------------

    void tabOrderFollowsTheGroups()
    {
        TfrmSetting &dlg = Open();
        QStringList order;
        // Walks the focus chain once around from the first edit, keeping only visible widgets that
        // Tab can reach.
        QWidget *w = Find<QLineEdit>(dlg, "edtMainTitle");
        do {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible()) // as Tab moves
                order << w->objectName();
            w = w->nextInFocusChain();
        } while (w != Find<QLineEdit>(dlg, "edtMainTitle"));
        // The title groups come first, then the name font, the projector, the phones, the two
        // buttons, and the picture controls last.
        QCOMPARE(order.join(' '), (QStringList{"edtMainTitle",
                                               "cbbMainTitleFont",
                                               "cbbMainTitleFontSize",
                                               "clrbxMainTitleFontColor",
                                               "edtMainTitleTop",
                                               "edtMainTitleBottom",
                                               "edtMainTitleLeft",
                                               "edtMainTitleRight",
                                               "edtSubTitle",
                                               "cbbSubTitleFont",
                                               "cbbSubTitleFontSize",
                                               "clrbxSubTitleFontColor",
                                               "edtSubTitleTop",
                                               "edtSubTitleBottom",
                                               "edtSubTitleLeft",
                                               "edtSubTitleRight",
                                               "cbbLuckyFont",
                                               "cbbLuckyFontSize",
                                               "clrbxLuckyFontColor",
                                               "cbbDrawScreen",
                                               "chkScaleWithScreen",
                                               "chkPresenterKeys",
                                               "chkPhoneServer",
                                               "edtPhonePort",
                                               "edtPhoneAddress",
                                               "chkDrawSignedInOnly",
                                               "chkPhoneOpenJoin",
                                               "btnSave",
                                               "btnCancel",
                                               "cbbBackgroundPicList",
                                               "btnRefreshBackgroundPicList",
                                               "btnOpenBackgroundFolder"}
                                       .join(' ')));
    }

    void enterAppliesAndEscapeCloses()
    {
        TfrmSetting &dlg = Open();
        QCOMPARE(dlg.windowTitle(), QString("系统设置"));
        // The dialog does not block the draw screen.
        QVERIFY(!dlg.isModal());
        QCOMPARE(dlg.size(), QSize(542, 611)); // with the projector's and the phones' groups below the documented ones
        // Return in an edit saves: the file appears and the saved text shows.
        QTest::keyClick(Find<QLineEdit>(dlg, "edtMainTitle"), Qt::Key_Return);
        QVERIFY(QFile::exists(ConfigPath()));
        QVERIFY(!Find<QLabel>(dlg, "lblMsg")->text().isEmpty());
        // Escape closes the dialog, and so does the Cancel button.
        QTest::keyClick(Find<QComboBox>(dlg, "cbbLuckyFontSize"), Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        Open();
        QTest::mouseClick(Find<QPushButton>(dlg, "btnCancel"), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
    }

    // The dialog keeps its state while hidden; each showing reloads from the file.
    void eachShowingReloads()
    {
        TfrmSetting &dlg = Open();
        // The change is saved at once and its saved text recorded.
        Find<QLineEdit>(dlg, "edtMainTitle")->setText("第一次");
        const QString saved = Find<QLabel>(dlg, "lblMsg")->text();
        dlg.close();
        // The file changes while the dialog is hidden. The hidden edit keeps the old text, showing
        // the dialog again reloads the file, and the saved text stays on the label.
        QVERIFY(WriteIniString("Main", "MainTitle", "别处改的", Ini));
        QCOMPARE(Find<QLineEdit>(dlg, "edtMainTitle")->text(), QString("第一次"));
        Open();
        QCOMPARE(Find<QLineEdit>(dlg, "edtMainTitle")->text(), QString("别处改的"));
        QCOMPARE(Find<QLabel>(dlg, "lblMsg")->text(), saved);
    }
};

int main(int argc, char *argv[])
{
    // Every start of the draw screen writes the desktop shortcut: keep it off the real desktop.
    QTemporaryDir home;
    // HOME points at a temporary folder before the application is created, and the folder is
    // removed when main returns.
    qputenv("HOME", home.path().toUtf8());
    // The media backend is chosen before the application object exists.
    SelectMediaBackend();
    QApplication app(argc, argv);
    SettingFrmTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "SettingFrmTest.moc"
