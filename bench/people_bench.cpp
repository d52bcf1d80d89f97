// Participant import and number generation through the real windows, measured side by side in one run
// on a real enciphered database:
//  1. pasting 10,000 lines (5 % repeats, 1 % empty) into a list of 10,000 participants and pressing
//     "导入左侧名单"; and a line's cost in the batch against the same checks and inserts committing each
//     row on the kept connection, and opening, keying and closing the database for every operation;
//  2. pasting 70,000 lines the same way;
//  3. generating 100,000 numbers with "保存";
//  5. 100,000 people pasted as "姓名<TAB>分组<TAB>工号" (200 groups, 1 % namesakes) against 100,000 plain
//     names, each into an empty list.
// For each run it also prints the longest stretch in which the window processed no messages, seen by a
// 1 ms timer whose timeouts are timestamped.

#include "BenchSupport.h"
#include "QueryHelpers.h"
#include "core/common/DataFolder.h"
#include "core/data/LuckyHelper.h"
#include "core/data/SqliteHelper.h"
#include "core/people/NameLogic.h"
#include "gui/FindControl.h"
#include "gui/people/CreateNumFrm.h"
#include "gui/people/NameFrm.h"
#include "gui/people/NameImportFrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct TFigure {
    double seconds = 0;
    double longestStallMs = 0; // while the run went on
    double finalStretchMs = 0; // from the last message processed to the end: the reload of the list
};

// Runs `work` with a 1 ms timer alive and reports the longest gap between two moments at which the
// event loop ran (the start counts as one), and apart from it the stretch from the last such moment to
// the end, where the handler reloads the participant list.
TFigure Measure(const std::function<void()> &work)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    timer.start();
    QCoreApplication::processEvents();
    clock.start();
    last = 0;
    work();
    const qint64 end = clock.nsecsElapsed();
    timer.stop();
    return {end / 1e9, longest / 1e6, (end - last) / 1e6};
}

// `count` lines of new names with the tag, except every 100th line empty (blanks) and every 20th a
// repeat, alternately of a participant already stored and of an earlier line of the paste.
QStringList PasteLines(int count, const QString &tag, int existing)
{
    QStringList lines;
    lines.reserve(count);
    int repeats = 0;
    for (int i = 0; i < count; ++i) {
        if (i % 100 == 99)
            lines << QStringLiteral("  \t");
        else if (i % 20 == 10)
            lines << (repeats++ % 2 == 0 ? QStringLiteral("员工%1").arg(i % existing, 5, 10, QChar('0'))
                                         : lines.at(i - 3).trimmed());
        else
            lines << QStringLiteral(" %1参选人%2 ").arg(tag).arg(i, 6, 10, QChar('0'));
    }
    return lines;
}

void StoreParticipants(int count)
{
    TSQLiteBatch batch;
    for (int i = 0; i < count; ++i) {
        InsertName(QStringLiteral("员工%1").arg(i, 5, 10, QChar('0')));
        batch.RowDone();
    }
}

// The checks and inserts of an import without its batch: each row committed on its own, on the kept
// connection or (reopen) opening, keying and closing the database for every operation.
void ImportOneByOne(const QStringList &lines, bool reopen)
{
    for (const QString &line : lines) {
        const QString name = Trim(line);
        if (name.isEmpty())
            continue;
        if (reopen)
            CloseDatabases();
        if (NameExists(name))
            continue;
        if (reopen)
            CloseDatabases();
        InsertName(name);
    }
}

TFigure ImportThroughWindow(TfrmNameImport &frm, const QStringList &lines)
{
    Find<QPlainTextEdit>(frm, "mmName")->setPlainText(lines.join('\n'));
    QCoreApplication::processEvents();
    return Measure([&] { frm.btnImportClick(); });
}

void PrintCounts(const TfrmNameImport &frm)
{
    std::printf("    saved %s, repeated %s, empty %s\n", Find<QLabel>(frm, "lblSaveCount")->text().toUtf8().constData(),
                Find<QLabel>(frm, "lblRepeatCount")->text().toUtf8().constData(),
                Find<QLabel>(frm, "lblEmptyCount")->text().toUtf8().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    PrepareBenchProgramFolder(dir);

    TfrmName frmName; // reloaded after every run, as in the program
    auto *frmImport = new TfrmNameImport(&frmName);
    auto *frmCreateNum = new TfrmCreateNum(&frmName);
    frmName.SetHelperWindows(frmImport, frmCreateNum);
    frmImport->show();

    const int existing = 10000;
    StoreParticipants(existing);

    // 1. 10,000 lines through the window.
    const QStringList lines10k = PasteLines(10000, QStringLiteral("甲"), existing);
    const TFigure import10k = ImportThroughWindow(*frmImport, lines10k);
    std::printf("Import 10,000 lines into 10,000 participants (window, batch): %7.2f s %s\n", import10k.seconds,
                AtMost("import of 10,000 lines", import10k.seconds, 2, " s").c_str());
    PrintCounts(*frmImport);

    // The batch's gain, like with like: the same kind of lines, a line's cost as the median of five runs,
    // the batch (as the window imports) against the same checks and inserts on the kept connection
    // committing each row, and against opening, keying and closing the database for every operation.
    constexpr int runs = 5;
    std::vector<double> batchRuns, perRowRuns, reopenRuns;
    for (int r = 0; r < runs; ++r) {
        const QStringList batchLines = PasteLines(200, QStringLiteral("乙%1批").arg(r), existing);
        TImportCounts counts;
        batchRuns.push_back(Ms([&] { ImportLines(batchLines, counts, nullptr); }) / batchLines.size());
        const QStringList rowLines = PasteLines(200, QStringLiteral("乙%1行").arg(r), existing);
        perRowRuns.push_back(Ms([&] { ImportOneByOne(rowLines, false); }) / rowLines.size());
        const QStringList reopenLines = PasteLines(40, QStringLiteral("乙%1开").arg(r), existing);
        reopenRuns.push_back(Ms([&] { ImportOneByOne(reopenLines, true); }) / reopenLines.size());
    }
    const TSpread batch = SpreadOf(batchRuns), perRow = SpreadOf(perRowRuns), reopen = SpreadOf(reopenRuns);
    std::printf("A line's cost, medians of %d runs [least - most]:\n", runs);
    std::printf("    batch (200 lines a run):                                  %7.3f ms [%.3f - %.3f]\n", batch.median,
                batch.least, batch.most);
    std::printf("    kept connection, each row committed (200 lines a run):    %7.3f ms [%.3f - %.3f]: the batch is "
                "%.0fx faster\n",
                perRow.median, perRow.least, perRow.most, perRow.median / batch.median);
    std::printf("    open/key/close per operation (40 lines a run):            %7.1f ms [%.1f - %.1f]: the batch is "
                "%.0fx faster (mostly the key derivation)\n",
                reopen.median, reopen.least, reopen.most, reopen.median / batch.median);

    // 2. 70,000 lines.
    const QStringList lines70k = PasteLines(70000, QStringLiteral("丙"), existing);
    const TFigure import70k = ImportThroughWindow(*frmImport, lines70k);
    std::printf("Import 70,000 lines (window, batch):                          %7.2f s %s\n", import70k.seconds,
                AtMost("import of 70,000 lines", import70k.seconds, 10, " s").c_str());
    PrintCounts(*frmImport);

    // 3. 100,000 numbers, none left out.
    frmImport->hide();
    frmCreateNum->show();
    Find<TDigitEdit>(*frmCreateNum, "edtEndNum")->setText(QStringLiteral("100000"));
    Find<QCheckBox>(*frmCreateNum, "chkRemoveStr")->setChecked(false);
    QCoreApplication::processEvents();
    const int before = StoredCount();
    const TFigure generate = Measure([&] { frmCreateNum->btnOKClick(); });
    std::printf("Generate 100,000 numbers (window, batch):                     %7.2f s %s\n", generate.seconds,
                AtMost("generation of 100,000 numbers", generate.seconds, 5, " s").c_str());
    std::printf("    saved %s, repeated %s, removed %s; %d rows stored\n",
                Find<QLabel>(*frmCreateNum, "lblSaveCount")->text().toUtf8().constData(),
                Find<QLabel>(*frmCreateNum, "lblRepeatCount")->text().toUtf8().constData(),
                Find<QLabel>(*frmCreateNum, "lblRemoveCount")->text().toUtf8().constData(), StoredCount() - before);

    std::printf("\nLongest stretch without processing messages:\n");
    for (const auto &[name, figure] :
         {std::pair{"import of 10,000 lines", import10k}, std::pair{"import of 70,000 lines", import70k},
          std::pair{"generation of 100,000 numbers", generate}})
        std::printf(
            "    %-30s %6.1f ms %s; then the final counters and the list reload %6.1f ms\n", name,
            figure.longestStallMs,
            AtMost((std::string("longest stretch without messages, ") + name).c_str(), figure.longestStallMs, 50, " ms")
                .c_str(),
            figure.finalStretchMs);

    // 4. A paste of 500,000 lines into the box, before 导入 is pressed: the box's own paste (the text
    //    document and its layout) against the window's change handler (the line counter).
    {
        auto *box = Find<QPlainTextEdit>(*frmImport, "mmName");
        box->clear();
        const QString text = PasteLines(500000, QStringLiteral("丙"), existing).join('\n');
        QElapsedTimer paste;
        paste.start();
        box->insertPlainText(text);
        QCoreApplication::processEvents();
        const double pasteMs = paste.nsecsElapsed() / 1e6;
        QElapsedTimer handler;
        handler.start();
        frmImport->mmNameChange();
        std::printf("\nPaste of 500,000 lines into the box: %7.1f ms in all, of which the window's handler %.3f ms\n",
                    pasteMs, handler.nsecsElapsed() / 1e6);
        box->clear();
    }

    // 5. Work numbers and groups beside the names: the import's extra work (the work numbers looked up, a
    //    row of tb_NameInfo each) against plain names, like with like, each into an empty list.
    {
        constexpr int people = 100000;
        QStringList plain, columns;
        plain.reserve(people);
        columns.reserve(people);
        for (int i = 0; i < people; ++i) {
            plain << QStringLiteral("参选人%1").arg(i, 6, 10, QChar('0'));
            // Every 100th person shares the name of the one before, with another work number.
            const int named = i % 100 == 99 ? i - 1 : i;
            columns << QStringLiteral("员工%1\t部门%2\t%3")
                           .arg(named, 6, 10, QChar('0'))
                           .arg(i % 200, 3, 10, QChar('0'))
                           .arg(100000 + i);
        }
        // Each run into a new program folder of its own, twice each, alternately: a list that grew and
        // shrank before would slow whichever run came later.
        const auto importInto = [](const QStringList &lines, bool pasted) {
            QTemporaryDir fresh;
            DataFolder::SetProgramDir(fresh.path());
            ProvisionDataFolder();
            TImportCounts counts;
            const double ms = Ms([&] {
                if (pasted)
                    ImportPeople(PastedPeople(lines), counts, nullptr);
                else
                    ImportLines(lines, counts, nullptr);
            });
            CloseDatabases();
            std::printf("    saved %d, repeated %d: %.2f s\n", counts.Saved, counts.Repeated, ms / 1000);
            return ms;
        };
        double plainMs = 1e300, columnsMs = 1e300;
        for (int round = 0; round < 2; ++round) {
            plainMs = std::min(plainMs, importInto(plain, false));
            columnsMs = std::min(columnsMs, importInto(columns, true));
        }
        DataFolder::SetProgramDir(dir.path());
        std::printf("\nImport of 100,000 plain names (best of 2):                    %7.2f s\n", plainMs / 1000);
        std::printf(
            "Import of 100,000 \"姓名<TAB>分组<TAB>工号\" lines (best of 2):    %7.2f s: %.2fx the plain names %s\n",
            columnsMs / 1000, columnsMs / plainMs,
            AtMost("import with work numbers and groups against plain names", columnsMs / plainMs, 2, "x").c_str());
    }

    delete frmCreateNum;
    delete frmImport;
    CloseDatabases();
    return BudgetVerdict();
}
