// Participant import and number generation through the real windows, measured side by side in one run
// on a real enciphered database:
//  1. pasting 10,000 lines (5 % repeats, 1 % empty) into a list of 10,000 participants and pressing
//     "导入左侧名单", against the same work opening, keying and closing the database for every
//     operation (measured on 200 lines);
//  2. pasting 70,000 lines the same way;
//  3. generating 100,000 numbers with "保存".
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

    // 1. 10,000 lines through the window, then 200 lines opening the database per operation.
    const QStringList lines10k = PasteLines(10000, QStringLiteral("甲"), existing);
    const TFigure import10k = ImportThroughWindow(*frmImport, lines10k);
    std::printf("Import 10,000 lines into 10,000 participants (window, batch): %7.2f s (needs <= 2 s)\n",
                import10k.seconds);
    PrintCounts(*frmImport);

    const QStringList lines200 = PasteLines(200, QStringLiteral("乙"), existing);
    TImportCounts perOperationCounts;
    const TFigure perOperation = Measure([&] {
        for (const QString &line : lines200) {
            const QString name = Trim(line);
            if (name.isEmpty()) {
                ++perOperationCounts.Empty;
                continue;
            }
            CloseDatabases(); // open and key again for each operation
            if (NameExists(name)) {
                ++perOperationCounts.Repeated;
                continue;
            }
            CloseDatabases();
            if (InsertName(name))
                ++perOperationCounts.Saved;
        }
    });
    const double perLine = perOperation.seconds / lines200.size();
    std::printf("Import 200 lines, open/key/close per operation:               %7.2f s = %.1f ms a line\n",
                perOperation.seconds, perLine * 1e3);
    std::printf("    10,000 lines that way would take about %.0f s: the batch is %.0fx faster a line\n",
                perLine * 10000, perLine / (import10k.seconds / 10000));

    // 2. 70,000 lines.
    const QStringList lines70k = PasteLines(70000, QStringLiteral("丙"), existing);
    const TFigure import70k = ImportThroughWindow(*frmImport, lines70k);
    std::printf("Import 70,000 lines (window, batch):                          %7.2f s (needs <= 10 s)\n",
                import70k.seconds);
    PrintCounts(*frmImport);

    // 3. 100,000 numbers, none left out.
    frmImport->hide();
    frmCreateNum->show();
    Find<TDigitEdit>(*frmCreateNum, "edtEndNum")->setText(QStringLiteral("100000"));
    Find<QCheckBox>(*frmCreateNum, "chkRemoveStr")->setChecked(false);
    QCoreApplication::processEvents();
    const int before = StoredCount();
    const TFigure generate = Measure([&] { frmCreateNum->btnOKClick(); });
    std::printf("Generate 100,000 numbers (window, batch):                     %7.2f s (needs <= 5 s)\n",
                generate.seconds);
    std::printf("    saved %s, repeated %s, removed %s; %d rows stored\n",
                Find<QLabel>(*frmCreateNum, "lblSaveCount")->text().toUtf8().constData(),
                Find<QLabel>(*frmCreateNum, "lblRepeatCount")->text().toUtf8().constData(),
                Find<QLabel>(*frmCreateNum, "lblRemoveCount")->text().toUtf8().constData(), StoredCount() - before);

    std::printf("\nLongest stretch without processing messages (needs <= 50 ms):\n");
    for (const auto &[name, figure] : {std::pair{"import 10,000", import10k}, std::pair{"import 70,000", import70k},
                                       std::pair{"generate 100,000", generate}})
        std::printf("    %-17s %6.1f ms; then the final counters and the list reload %6.1f ms\n", name,
                    figure.longestStallMs, figure.finalStretchMs);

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

    delete frmCreateNum;
    delete frmImport;
    CloseDatabases();
    return 0;
}
