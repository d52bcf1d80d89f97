// "从文件导入…" in the real import window over a real database: a workbook written by openpyxl through
// the real open dialog and the column chooser, the other kinds of file through the dialog seam, files
// that cannot be read, and a round trip from the participant list's export back into an empty list.

#include "QueryHelpers.h"
#include "core/data/LuckyHelper.h"
#include "core/data/SqliteHelper.h"
#include "core/people/SheetReader.h"
#include "core/people/SheetWriter.h"
#include "gui/FindControl.h"
#include "gui/WindowFolder.h"
#include "gui/people/ColumnPickFrm.h"
#include "gui/people/NameFrm.h"
#include "gui/people/NameImportFrm.h"
#include "gui/people/SheetReadFrm.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/uVirtualTreeHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

QString Fixture(const char *name)
{
    return QStringLiteral(LUCKY_SHEET_FIXTURES "/") + QString::fromUtf8(name);
}

// Runs `work` on the modal window of type T once it is up (a later turn of its event loop), as long as
// `looking` holds: the test's end stops a look that found nothing.
template <class T>
void WhenUp(QObject *context, std::shared_ptr<bool> looking, std::function<void(T *)> work)
{
    QTimer::singleShot(0, context, [context, looking, work] {
        if (!*looking)
            return;
        if (auto *window = qobject_cast<T *>(QApplication::activeModalWidget()))
            work(window);
        else
            WhenUp<T>(context, looking, work);
    });
}

} // namespace

class NameFileImportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TWindowFolder> FDir;
    std::unique_ptr<TfrmName> FNames;
    TfrmNameImport *FFrm = nullptr;
    std::shared_ptr<bool> FLooking;

    template <class T>
    void WhenUp(std::function<void(T *)> work)
    {
        ::WhenUp<T>(FFrm, FLooking, std::move(work));
    }

    QStringList Counters() const
    {
        return {Find<QLabel>(*FFrm, "lblSaveCount")->text(), Find<QLabel>(*FFrm, "lblRepeatCount")->text(),
                Find<QLabel>(*FFrm, "lblEmptyCount")->text()};
    }
    QString ListCaption() const { return Find<QGroupBox>(*FNames, "gbName")->title(); }

    // Answers the column chooser: the name column by its index, the bracketed ones, the title row.
    void AnswerChooser(int nameColumn, QList<int> extra, bool skipHeader, QStringList *seen = nullptr)
    {
        WhenUp<TfrmColumnPick>([=](TfrmColumnPick *pick) {
            if (seen)
                *seen << Find<QComboBox>(*pick, "cbbNameColumn")->currentText()
                      << (Find<QCheckBox>(*pick, "chkSkipHeader")->isChecked() ? "header" : "no header");
            Find<QComboBox>(*pick, "cbbNameColumn")->setCurrentIndex(nameColumn);
            auto *list = Find<QListWidget>(*pick, "lstExtraColumns");
            for (int c : extra)
                list->item(c)->setCheckState(Qt::Checked);
            Find<QCheckBox>(*pick, "chkSkipHeader")->setChecked(skipHeader);
            if (seen)
                *seen << Find<QLabel>(*pick, "lblSample")->text();
            QTest::mouseClick(Find<QPushButton>(*pick, "btnOK"), Qt::LeftButton);
        });
    }

private Q_SLOTS:
    void init()
    {
        FDir = std::make_unique<TWindowFolder>();
        QCOMPARE(FDir->Problem(), QString());
        InstallSqlErrorDisplay();
        FNames = std::make_unique<TfrmName>();
        FFrm = new TfrmNameImport(FNames.get());
        FNames->SetHelperWindows(FFrm, nullptr);
        FFrm->show();
        FLooking = std::make_shared<bool>(true);
    }

    void cleanup()
    {
        *FLooking = false;
        FNames.reset();
        FFrm = nullptr;
        SetSqlErrorDisplay(nullptr);
        FDir.reset();
    }

    // The operator presses "从文件导入…", types the workbook's path into the real open dialog, keeps the
    // guessed name column, adds the department in brackets and imports.
    void aWorkbookThroughTheRealOpenDialogAndTheChooser()
    {
        QCOMPARE(Find<QPushButton>(*FFrm, "btnFileImport")->text(), QString("从文件导入…"));
        QVERIFY(InsertName("李娜（市场部）")); // stored before: counted as repeated
        DialogSeam::SetRealOpenDialog(true);
        QString dialogFilter;
        WhenUp<QFileDialog>([&](QFileDialog *dialog) {
            dialogFilter = dialog->nameFilters().join(";;");
            auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
            QVERIFY(name);
            name->setText(Fixture("names.xlsx"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        QStringList seen;
        AnswerChooser(0, {1}, true, &seen);
        QTest::mouseClick(Find<QPushButton>(*FFrm, "btnFileImport"), Qt::LeftButton);

        QVERIFY2(dialogFilter.startsWith("名单文件 (*.xlsx *.csv *.txt)"), qPrintable(dialogFilter));
        QCOMPARE(seen, QStringList({"A 列：姓名", "header", "第一个导入的名单：张伟（研发部）"}));
        // 张伟（研发部）, 李娜（市场部） (stored), the empty row, Ｆｕｌｌ　Ｗｉｄｔｈ（研发部）, O'Brien.
        QCOMPARE(Counters(), QStringList({"3", "1", "1"}));
        QCOMPARE(StoredTitles(),
                 QStringList({"李娜（市场部）", "张伟（研发部）", "Ｆｕｌｌ　Ｗｉｄｔｈ（研发部）", "O'Brien"}));
        QCOMPARE(ListCaption(), QString("已录入名单 - 共 4 个参选人"));
        QVERIFY(DialogSeam::Shown().empty());
        QCOMPARE(Find<QPlainTextEdit>(*FFrm, "mmName")->toPlainText(), QString("王小明\n李晓红\n张   三\n李   四"));
    }

    // Each kind of file, answered through the seam: what is stored and counted.
    void eachKindOfFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("chooser");
        QTest::addColumn<QStringList>("counters");
        QTest::addColumn<QStringList>("stored");
        auto utf16 = [](const QString &text) {
            return QByteArray("\xFF\xFE") + QByteArray(QStringEncoder("UTF-16LE").encode(text));
        };
        auto gb = [](const QString &text) { return QByteArray(QStringEncoder("GB18030").encode(text)); };
        QFile single(Fixture("single.xlsx"));
        QVERIFY(single.open(QIODevice::ReadOnly));
        QTest::newRow("one column: no chooser")
            << "single.xlsx" << single.readAll() << false << QStringList({"3", "1", "0"})
            << QStringList({"王小明", "李晓红", "张   三"});
        QTest::newRow("csv in UTF-16, one column") << "a.csv" << utf16("王小明\r\n\r\n 李晓红 \r\n王小明\r\n") << false
                                                   << QStringList({"2", "1", "1"}) << QStringList({"王小明", "李晓红"});
        QTest::newRow("csv quoted, two columns")
            << "b.csv" << QByteArray("\xEF\xBB\xBF\"Zhang, Wei\",R&D\n\"Li \"\"Na\"\"\",\n") << true
            << QStringList({"2", "0", "0"}) << QStringList({"Zhang, Wei（R&D）", "Li \"Na\""});
        QTest::newRow("txt in GB18030 with a title row")
            << "c.txt" << gb("姓名\n张伟\n李娜\n") << true << QStringList({"2", "0", "0"})
            << QStringList({"张伟", "李娜"});
    }

    void eachKindOfFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, chooser);
        QFETCH(QStringList, counters);
        QFETCH(QStringList, stored);
        QTemporaryDir dir;
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        bool chooserShown = false;
        WhenUp<TfrmColumnPick>([&](TfrmColumnPick *pick) {
            chooserShown = true;
            auto *list = Find<QListWidget>(*pick, "lstExtraColumns");
            if (list->count() > 1)
                list->item(1)->setCheckState(Qt::Checked);
            pick->accept();
        });
        DialogSeam::SetNextFileName(file.fileName());
        FFrm->btnFileImportClick();
        QCOMPARE(chooserShown, chooser);
        QCOMPARE(Counters(), counters);
        QCOMPARE(StoredTitles(), stored);
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::OpenFile).size(), 1);
        QVERIFY(DialogSeam::ShownTexts(DialogSeam::TKind::Error).isEmpty());
    }

    // Nothing is stored and the counters stay for a file that cannot be read, a cancelled dialog and a
    // cancelled chooser; the error box names the file and says why.
    void unreadableFilesAndCancelsStoreNothing()
    {
        FFrm->btnFileImportClick(); // no file name queued: the dialog is cancelled
        QCOMPARE(StoredCount(), 0);

        struct Case {
            const char *file;
            const char *says;
        };
        const Case cases[] = {{"truncated.xlsx", "不是有效的 Excel 工作簿"},
                              {"bomb.xlsx", "512 MB"},
                              {"old.xlsx", ".xls"},
                              {"noworkbook.xlsx", "不是有效的 Excel 工作簿"}};
        for (const Case &c : cases) {
            DialogSeam::ClearShown();
            DialogSeam::SetNextFileName(Fixture(c.file));
            FFrm->btnFileImportClick();
            const QStringList errors = DialogSeam::ShownTexts(DialogSeam::TKind::Error);
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors[0].contains(QString::fromUtf8(c.file)) && errors[0].contains(QString::fromUtf8(c.says)),
                     qPrintable(errors[0]));
        }
        QTemporaryDir dir;
        QFile empty(dir.filePath("空.csv"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        DialogSeam::ClearShown();
        DialogSeam::SetNextFileName(empty.fileName());
        FFrm->btnFileImportClick();
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Error), QStringList({"文件“空.csv”中没有名单。"}));

        WhenUp<TfrmColumnPick>(
            [](TfrmColumnPick *pick) { QTest::mouseClick(Find<QPushButton>(*pick, "btnCancel"), Qt::LeftButton); });
        DialogSeam::SetNextFileName(Fixture("names.xlsx"));
        FFrm->btnFileImportClick();
        QCOMPARE(StoredCount(), 0);
        QCOMPARE(Counters(), QStringList({"0", "0", "0"}));
    }

    // A list whose encoding the bytes do not settle (Big5 that reads as GB18030 too) is shown before
    // anything is stored, even with one column; the operator picks the encoding that shows the names.
    void anEncodingInDoubtIsAskedInThePreview()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("名單.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringEncoder("Big5").encode(QStringLiteral("陳偉\r\n黃偉\r\n")));
        file.close();
        QStringList seen;
        WhenUp<TfrmColumnPick>([&](TfrmColumnPick *pick) {
            auto *encoding = Find<QComboBox>(*pick, "cbbEncoding");
            auto *table = Find<QTableWidget>(*pick, "tblPreview");
            seen << encoding->currentText()
                 << QString::number(Find<QLabel>(*pick, "lblEncodingDoubt")->isVisibleTo(pick));
            encoding->setCurrentIndex(encoding->findText("Big5"));
            Q_EMIT encoding->activated(encoding->currentIndex());
            seen << table->item(0, 0)->text() << Find<QLabel>(*pick, "lblSample")->text();
            pick->accept();
        });
        DialogSeam::SetNextFileName(file.fileName());
        FFrm->btnFileImportClick();
        QCOMPARE(seen, QStringList({"GB18030", "1", "陳偉", "第一个导入的名单：陳偉"}));
        QCOMPARE(StoredTitles(), QStringList({"陳偉", "黃偉"}));
    }

    // A workbook as organisers keep it: the first visible sheet is named and read, its hidden row and the
    // other sheets are told, the list starts at the titles below the title row; the operator may take
    // another sheet or another first row.
    void sheetAndFirstRowChoices_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("as guessed") << 0 << QStringList({"张伟（研发部）", "李娜（市场部）", "王芳（财务部）"});
        QTest::newRow("another sheet") << 1 << QStringList({"陈嘉宾", "赵嘉宾"});
        QTest::newRow("another first row") << 2 << QStringList({"李娜", "王芳"});
    }

    void sheetAndFirstRowChoices()
    {
        QFETCH(int, choice);
        QFETCH(QStringList, stored);
        QStringList seen;
        WhenUp<TfrmColumnPick>([&](TfrmColumnPick *pick) {
            seen << Find<QLabel>(*pick, "lblInfo")->text().section(u'共', 0, 0)
                 << Find<QLabel>(*pick, "lblNotes")->text()
                 << QString::number(Find<QSpinBox>(*pick, "spnFirstRow")->value())
                 << Find<QComboBox>(*pick, "cbbNameColumn")->currentText();
            if (choice == 0) {
                Find<QListWidget>(*pick, "lstExtraColumns")->item(1)->setCheckState(Qt::Checked);
            } else if (choice == 1) {
                auto *sheet = Find<QComboBox>(*pick, "cbbSheet");
                sheet->setCurrentIndex(2);
                Q_EMIT sheet->activated(2);
                seen << QString::number(Find<QCheckBox>(*pick, "chkSkipHeader")->isChecked());
            } else {
                Find<QSpinBox>(*pick, "spnFirstRow")->setValue(4);
                seen << QString::number(Find<QCheckBox>(*pick, "chkSkipHeader")->isChecked());
            }
            pick->accept();
        });
        DialogSeam::SetNextFileName(Fixture("sheets.xlsx"));
        FFrm->btnFileImportClick();
        QCOMPARE(seen.mid(0, 4), QStringList({"文件“sheets.xlsx”的工作表“名单”",
                                              "已跳过 1 个隐藏行\n工作簿中还有其他工作表：“旧名单”（隐藏）、“嘉宾”",
                                              "2", "A 列：姓 名"}));
        if (choice > 0)
            QCOMPARE(seen.value(4), QString(choice == 1 ? "1" : "0")); // the titles of 嘉宾; none at 李娜
        QCOMPARE(StoredTitles(), stored);
    }

    // One column titled 姓名 with blanks inside is a title, not a participant.
    void aOneColumnListWithASpacedTitle()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("名单.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("姓　名\n张伟\n李娜\n").toUtf8());
        file.close();
        bool chooserShown = false;
        WhenUp<TfrmColumnPick>([&](TfrmColumnPick *pick) {
            chooserShown = true;
            pick->accept();
        });
        DialogSeam::SetNextFileName(file.fileName());
        FFrm->btnFileImportClick();
        QVERIFY(chooserShown);
        QCOMPARE(StoredTitles(), QStringList({"张伟", "李娜"}));
    }

    // A workbook with 姓名, 工号, 部门 and 不参加 columns: the chooser picks each column by its title, and every
    // person is stored with them.
    void theChooserPicksWorkNumberGroupAndLeftOutColumnsByTheirTitles()
    {
        const QString path = FDir->filePath("年会名单.xlsx");
        WriteXlsx(path, {"工号", "姓名", "不参加", "部门"},
                  {{"1001", "张伟", "", "研发部"}, {"1002", "张伟", "是", "市场部"}, {"1003", "李娜", "", "研发部"}});
        QStringList picked;
        WhenUp<TfrmColumnPick>([&](TfrmColumnPick *pick) {
            for (const char *box : {"cbbNameColumn", "cbbWorkIdColumn", "cbbGroupColumn", "cbbLeftOutColumn"})
                picked << Find<QComboBox>(*pick, box)->currentText();
            QTest::mouseClick(Find<QPushButton>(*pick, "btnOK"), Qt::LeftButton);
        });
        DialogSeam::SetNextFileName(path);
        FFrm->btnFileImportClick();
        QCOMPARE(picked, QStringList({"B 列：姓名", "A 列：工号", "D 列：部门", "C 列：不参加"}));
        QCOMPARE(Counters(), QStringList({"3", "0", "0"}));
        QCOMPARE(QueryColumn("select n.Title || '|' || i.WorkID || '|' || i.GroupName || '|' || i.LeftOut"
                             " from tb_Name n join tb_NameInfo i on i.NameID = n.id order by n.id"),
                 QStringList({"张伟(1001)|1001|研发部|0", "张伟(1002)|1002|市场部|1", "李娜|1003|研发部|0"}));
    }

    // A long reading tells the rows read and stops at 取消: nothing stored, nothing said.
    void aLongReadingIsCancelled()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("大名单.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray chunk;
        for (int i = 0; i < 100000; ++i)
            chunk += "参选人" + QByteArray::number(i) + "\t部门\n";
        for (int i = 0; i < 15; ++i) // 3,000,000 cells: within what a list may hold
            file.write(chunk);
        file.close();
        QString progress;
        bool chooserShown = false;
        WhenUp<TfrmSheetRead>([&](TfrmSheetRead *reading) {
            progress = Find<QLabel>(*reading, "lblProgress")->text();
            QTest::mouseClick(Find<QPushButton>(*reading, "btnCancel"), Qt::LeftButton);
        });
        WhenUp<TfrmColumnPick>([&](TfrmColumnPick *pick) {
            chooserShown = true;
            pick->reject();
        });
        DialogSeam::SetNextFileName(file.fileName());
        FFrm->btnFileImportClick();
        QVERIFY2(progress.startsWith("正在读取文件“大名单.txt”，已读取"), qPrintable(progress));
        QVERIFY(!chooserShown);
        QCOMPARE(StoredCount(), 0);
        QVERIFY(DialogSeam::ShownTexts(DialogSeam::TKind::Error).isEmpty());
        QVERIFY(Find<QPushButton>(*FFrm, "btnFileImport")->isEnabled());
    }

    // The participant list's export, as a workbook and as the text file, imported back into an empty
    // list: every name exactly as it was.
    void exportThenImportKeepsEveryName_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("workbook") << "全部名单.xlsx";
        QTest::newRow("text file") << "全部名单.txt";
    }

    void exportThenImportKeepsEveryName()
    {
        QFETCH(QString, file);
        const QStringList names = {"0012", "007",  "Ｆｕｌｌ　Ｗｉｄｔｈ", "say \"hi\"", "O'Brien", "😀王𠀀", "张   三",
                                   "=1+1", "1.50", "李四（财务部）",       "a,b",        "<x>&amp;"};
        for (const QString &n : names)
            QVERIFY(InsertName(n));
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        DialogSeam::SetNextFileName(path);
        Find<QPushButton>(*FNames, "btnExportAll")->click();
        QCOMPARE(DialogSeam::Shown().back().caption, ExportFilter);
        QVERIFY(QFile::exists(path));

        QVERIFY(DeleteAllNames());
        QStringList seen;
        AnswerChooser(1, {}, true, &seen);
        DialogSeam::SetNextFileName(path);
        FFrm->btnFileImportClick();
        QCOMPARE(seen.mid(0, 2), QStringList({"B 列：抽奖显示内容(不能重复)", "header"})); // guessed
        QCOMPARE(Counters(), QStringList({QString::number(names.size()), "0", "0"}));
        QCOMPARE(StoredTitles(), names);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    NameFileImportTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "NameFileImportTest.moc"
