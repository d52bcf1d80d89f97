// Lists from files, measured on a real enciphered database:
//  1. reading a workbook of 100,000 rows (number, name, department) with the reader alone;
//  2. "从文件导入…" in the real import window end to end: reading, the column chooser answered at once
//     (name with the department in brackets), the import of 100,000 lines into an empty list and the
//     participant list's reload;
//  3. for scale, a CSV of the same rows read alone, and the 100,000-row workbook export.

#include "BenchSupport.h"
#include "QueryHelpers.h"
#include "core/data/SqliteHelper.h"
#include "core/people/SheetReader.h"
#include "core/people/SheetWriter.h"
#include "gui/FindControl.h"
#include "gui/people/ColumnPickFrm.h"
#include "gui/people/NameFrm.h"
#include "gui/people/NameImportFrm.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

const QStringList Departments = {"研发部", "市场部", "销售部", "财务部", "人事部", "行政部", "法务部", "采购部"};

QList<QStringList> Rows(int count)
{
    QList<QStringList> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows << QStringList{QString::number(i + 1), QStringLiteral("参选人%1").arg(i, 6, 10, QChar('0')),
                            Departments[i % Departments.size()]};
    return rows;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    PrepareBenchProgramFolder(dir);

    const int count = 100000;
    const QList<QStringList> rows = Rows(count);
    const QString workbook = dir.filePath("名单.xlsx");
    const double writeMs = Ms([&] { WriteXlsx(workbook, {"序号", "姓名", "部门"}, rows); });
    std::printf("Write a workbook of 100,000 rows (export):              %7.2f s, %lld KB\n", writeMs / 1e3,
                QFileInfo(workbook).size() / 1024);

    // 1. The reader alone.
    TSheetRows read;
    const TFigures readXlsx = Runs(3, [&](int) { read = ReadSheetFile(workbook); });
    std::printf("Read a workbook of 100,000 rows:                        %7.2f s median, %.2f s worst %s\n",
                readXlsx.median / 1e3, readXlsx.worst / 1e3,
                AtMost("read a workbook of 100,000 rows", readXlsx.median / 1e3, 2, " s").c_str());
    std::printf("    %lld rows read, the last: %s\n", static_cast<long long>(read.size()),
                read.back().join(' ').toUtf8().constData());

    {
        QFile csv(dir.filePath("名单.csv"));
        csv.open(QIODevice::WriteOnly);
        for (const QStringList &row : rows)
            csv.write((row.join(',') + "\r\n").toUtf8());
        csv.close();
        const TFigures readCsv = Runs(3, [&](int) { ReadSheetFile(csv.fileName()); });
        std::printf("Read the same rows as CSV:                              %7.2f s median\n", readCsv.median / 1e3);
    }

    // 2. End to end through the window.
    TfrmName frmName;
    auto *frmImport = new TfrmNameImport(&frmName);
    frmName.SetHelperWindows(frmImport, nullptr);
    frmImport->show();
    QCoreApplication::processEvents();
    std::function<void()> answer = [&] {
        if (auto *pick = qobject_cast<TfrmColumnPick *>(QApplication::activeModalWidget())) {
            Find<QListWidget>(*pick, "lstExtraColumns")->item(2)->setCheckState(Qt::Checked);
            pick->accept();
        } else {
            QTimer::singleShot(0, frmImport, answer);
        }
    };
    QTimer::singleShot(0, frmImport, answer);
    DialogSeam::SetNextFileName(workbook);
    const double importMs = Ms([&] { frmImport->btnFileImportClick(); });
    std::printf("Import a workbook of 100,000 rows end to end (window):  %7.2f s %s\n", importMs / 1e3,
                AtMost("import a workbook of 100,000 rows", importMs / 1e3, 4, " s").c_str());
    std::printf("    saved %s, repeated %s, empty %s; %d rows stored; the first: %s\n",
                Find<QLabel>(*frmImport, "lblSaveCount")->text().toUtf8().constData(),
                Find<QLabel>(*frmImport, "lblRepeatCount")->text().toUtf8().constData(),
                Find<QLabel>(*frmImport, "lblEmptyCount")->text().toUtf8().constData(), StoredCount(),
                QueryTable("select Title from tb_Name order by id limit 1")->FieldAsString(0).toUtf8().constData());

    delete frmImport;
    CloseDatabases();
    return BudgetVerdict();
}
