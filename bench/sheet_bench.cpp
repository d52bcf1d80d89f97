// Lists from files, measured on a real enciphered database:
//  1. hostile files made here (a small workbook whose sheet unpacks to 500 MiB of empty cells, one with
//     500 MiB of empty shared strings, a 250 MiB text file of TABs): the time until the import has its
//     message or its rows, and the peak memory, each read in a process of its own (needs <= 5 s, < 500 MB);
//  2. a workbook of 100,000 rows (number, name, department): the export that writes it, the reader
//     alone, the same rows as CSV, and "从文件导入…" in the real import window end to end: reading, the
//     column chooser answered (name with the department in brackets), the import into an empty list and
//     the participant list's reload;
//  3. a workbook of 100,000 rows x 10 columns: the reader alone, and "从文件导入…" until the column
//     chooser is up, with the longest stretch in which the window processed no messages (needs <= 100 ms).
// A budget missed makes the benchmark end with a non-zero status.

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
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>

extern char **environ;

namespace {

const QStringList Departments = {"研发部", "市场部", "销售部", "财务部", "人事部", "行政部", "法务部", "采购部"};

QList<QStringList> Rows(int count, int columns)
{
    QList<QStringList> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        QStringList row{QString::number(i + 1), QStringLiteral("参选人%1").arg(i, 6, 10, QChar('0')),
                        Departments[i % Departments.size()]};
        for (int c = 3; c < columns; ++c)
            row << QStringLiteral("%1-%2").arg(i).arg(c);
        rows << row;
    }
    return rows;
}

// The hostile workbooks, streamed into their zips by Python's zipfile (the tests' fixtures come from
// Python too).
const char *MakeHostile = R"(
import sys, zipfile
kind, path = sys.argv[1], sys.argv[2]
rels = '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>'
wbrels = '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="x/sharedStrings" Target="sharedStrings.xml"/></Relationships>'
wb = '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="s" sheetId="1" r:id="rId1"/></sheets></workbook>'
ns = b'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
size = 500 << 20
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    z.writestr("_rels/.rels", rels)
    z.writestr("xl/workbook.xml", wb)
    z.writestr("xl/_rels/workbook.xml.rels", wbrels)
    with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
        f.write(b'<worksheet ' + ns + b'><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row><row r="2">')
        if kind == "cells":
            chunk = b"<c/>" * (1 << 18)
            for _ in range(size // len(chunk)):
                f.write(chunk)
        f.write(b'</row></sheetData></worksheet>')
    with z.open("xl/sharedStrings.xml", "w", force_zip64=True) as f:
        f.write(b'<sst ' + ns + b'><si><t>name</t></si>')
        if kind == "strings":
            chunk = b"<si/>" * (1 << 18)
            for _ in range(size // len(chunk)):
                f.write(chunk)
        f.write(b'</sst>')
)";

// Reads the file in a process of its own (this program with --read) and gives the seconds until it
// had its rows or its message, the peak resident memory in MB, and what it said.
struct THostile {
    double seconds = 0;
    double peakMb = 0;
    QString outcome;
};

THostile ReadApart(const char *self, const QString &path)
{
    QTemporaryDir dir;
    const QByteArray out = QFile::encodeName(dir.filePath("outcome"));
    const QByteArray file = QFile::encodeName(path);
    char *argv[] = {const_cast<char *>(self), const_cast<char *>("--read"), const_cast<char *>(file.constData()),
                    const_cast<char *>(out.constData()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0)
        return {0, 0, QStringLiteral("could not start")};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    QFile outcome(QString::fromLocal8Bit(out));
    outcome.open(QIODevice::ReadOnly);
    const QStringList lines = QString::fromUtf8(outcome.readAll()).split(u'\n');
    return {lines.value(0).toDouble(), usage.ru_maxrss / 1024.0, lines.value(1)};
}

int ReadOnly(const char *path, const char *out)
{
    QElapsedTimer clock;
    clock.start();
    QString outcome;
    try {
        const TSheetRead read = ReadSheet(QString::fromLocal8Bit(path));
        outcome = QStringLiteral("%1 rows").arg(read.rows.size());
    } catch (const ESheetError &e) {
        outcome = QString::fromUtf8(e.what());
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    QFile file(QString::fromLocal8Bit(out));
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("%1\n%2\n").arg(seconds).arg(outcome).toUtf8());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--read") == 0)
        return ReadOnly(argv[2], argv[3]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    PrepareBenchProgramFolder(dir);

    // 1. Hostile files.
    std::printf("Hostile files (each read in a process of its own; needs <= 5 s to the message, < 500 MB):\n");
    const QString tabs = dir.filePath("tabs.txt");
    {
        QFile file(tabs);
        file.open(QIODevice::WriteOnly);
        const QByteArray chunk(1 << 20, '\t');
        for (int i = 0; i < 250; ++i)
            file.write(chunk);
    }
    struct {
        const char *what;
        QString path;
    } hostile[] = {{"workbook of 500 MiB of empty cells", dir.filePath("cells.xlsx")},
                   {"workbook of 500 MiB of empty shared strings", dir.filePath("strings.xlsx")},
                   {"text file of 250 MiB of TABs", tabs}};
    for (const char *kind : {"cells", "strings"})
        QProcess::execute("/usr/bin/python3",
                          {"-c", MakeHostile, kind, dir.filePath(QString::fromLatin1(kind) + ".xlsx")});
    for (const auto &h : hostile) {
        const THostile figures = ReadApart(argv[0], h.path);
        MustHold((QByteArray(h.what) + ": a message or the rows").constData(), !figures.outcome.isEmpty());
        std::printf(
            "    %-44s %6.2f s %s, %6.0f MB peak %s (file %lld KB)\n        %s\n", h.what, figures.seconds,
            AtMost((QByteArray(h.what) + ": time to the message").constData(), figures.seconds, 5, " s").c_str(),
            figures.peakMb,
            AtMost((QByteArray(h.what) + ": peak memory").constData(), figures.peakMb, 500, " MB").c_str(),
            QFileInfo(h.path).size() / 1024, figures.outcome.toUtf8().constData());
    }

    // 2. 100,000 rows (number, name, department): the reader alone, the CSV, and end to end.
    const int count = 100000;
    const QList<QStringList> rows = Rows(count, 3);
    const QString workbook = dir.filePath("名单.xlsx");
    const double writeMs = Ms([&] { WriteXlsx(workbook, {"序号", "姓名", "部门"}, rows); });
    std::printf("Write a workbook of 100,000 rows (export, read back):   %7.2f s, %lld KB\n", writeMs / 1e3,
                QFileInfo(workbook).size() / 1024);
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

    TfrmName frmName;
    auto *frmImport = new TfrmNameImport(&frmName);
    frmName.SetHelperWindows(frmImport, nullptr);
    frmImport->show();
    QCoreApplication::processEvents();

    // "从文件导入…" with a 1 ms timer watching the window's thread until the chooser is up; the chooser
    // is then answered with `choose` (or cancelled).
    struct TWindowRead {
        double chooserUpS = 0, allS = 0, longestStallMs = 0;
    };
    auto importThroughWindow = [&](const QString &file, bool import) {
        QElapsedTimer clock;
        qint64 last = 0, longest = 0, chooserUp = 0;
        bool reading = true;
        QTimer watch;
        watch.setTimerType(Qt::PreciseTimer);
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (reading)
                longest = std::max(longest, now - last);
            last = now;
        });
        std::function<void()> answer = [&] {
            if (auto *pick = qobject_cast<TfrmColumnPick *>(QApplication::activeModalWidget())) {
                reading = false;
                chooserUp = clock.nsecsElapsed();
                Find<QListWidget>(*pick, "lstExtraColumns")->item(2)->setCheckState(Qt::Checked);
                import ? pick->accept() : pick->reject();
            } else {
                QTimer::singleShot(0, frmImport, answer);
            }
        };
        QTimer::singleShot(0, frmImport, answer);
        DialogSeam::SetNextFileName(file);
        watch.start();
        clock.start();
        frmImport->btnFileImportClick();
        return TWindowRead{chooserUp / 1e9, clock.nsecsElapsed() / 1e9, longest / 1e6};
    };
    const TWindowRead three = importThroughWindow(workbook, true);
    std::printf("Import a workbook of 100,000 rows end to end (window):  %7.2f s %s\n", three.allS,
                AtMost("import a workbook of 100,000 rows", three.allS, 4, " s").c_str());
    std::printf("    saved %s, repeated %s, empty %s; %d rows stored; the first: %s\n",
                Find<QLabel>(*frmImport, "lblSaveCount")->text().toUtf8().constData(),
                Find<QLabel>(*frmImport, "lblRepeatCount")->text().toUtf8().constData(),
                Find<QLabel>(*frmImport, "lblEmptyCount")->text().toUtf8().constData(), StoredCount(),
                QueryTable("select Title from tb_Name order by id limit 1")->FieldAsString(0).toUtf8().constData());

    // 3. 100,000 rows x 10 columns from a workbook: read time, and the window while it is read.
    QStringList captions = {"序号", "姓名", "部门"};
    for (int c = 3; c < 10; ++c)
        captions << QStringLiteral("列%1").arg(c + 1);
    const QString wide = dir.filePath("名单10.xlsx");
    WriteXlsx(wide, captions, Rows(count, 10));
    const TFigures readWide = Runs(3, [&](int) { read = ReadSheetFile(wide); });
    std::printf("Read a workbook of 100,000 rows x 10:                   %7.2f s median, %.2f s worst; %lld rows\n",
                readWide.median / 1e3, readWide.worst / 1e3, static_cast<long long>(read.size()));
    const TWindowRead ten = importThroughWindow(wide, false);
    std::printf("    \"从文件导入…\" until the chooser is up:              %7.2f s; longest stretch without messages "
                "%.0f ms %s\n",
                ten.chooserUpS, ten.longestStallMs,
                AtMost("longest stretch without messages, 100,000 x 10", ten.longestStallMs, 100, " ms").c_str());

    delete frmImport;
    CloseDatabases();
    return BudgetVerdict();
}
