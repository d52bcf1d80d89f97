// LoadPrizeList with 1,000 prizes (and 5,000 participants, half of them winners) into the prize list
// window's own grid, as "刷新" does; with the repaint that follows it as a second figure.

#include "BenchSupport.h"
#include "core/data/LuckyHelper.h"
#include "core/data/SqliteHelper.h"
#include "gui/FindControl.h"
#include "gui/prizes/PrizeFrm.h"
#include "gui/widgets/BaseHelper.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The offscreen platform is set unconditionally here, overriding any QT_QPA_PLATFORM already
    // in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    PrepareBenchProgramFolder(dir);

    constexpr int prizes = 1000;
    constexpr int people = 5000;
    {
        TSQLiteBatch batch;
        for (int i = 1; i <= prizes; ++i) {
            InsertPrize(QStringLiteral("第 %1 个奖项").arg(i), 10, 3, QStringLiteral("奖品 %1").arg(i),
                        QStringLiteral("pic%1.jpg").arg(i), i);
            batch.RowDone();
        }
        for (int i = 1; i <= people; ++i) {
            InsertName(QStringLiteral("参与者%1").arg(i));
            batch.RowDone();
        }
    }
    // Only even ids get a prize, so 2,500 of the 5,000 are winners, spread over prizes 1 to 1000:
    // id 2002 gives 2002 % 1000 + 1 = 3.
    ExecuteSQL(QStringLiteral("update tb_Name set PrizeID = (id % %1) + 1 where id % 2 = 0").arg(prizes));

    TFrmPrize frm;
    frm.show();
    QApplication::processEvents();

    constexpr int runs = 15;
    // Both figures use 15 runs; the second repaints the grid's viewport synchronously after each
    // load, so its excess over the first is the paint.
    const TFigures load = Runs(runs, [&](int) { LoadPrizeList(*frm.FVST); });
    const TFigures loadAndPaint = Runs(runs, [&](int) {
        LoadPrizeList(*frm.FVST);
        Find<TGridView>(frm, "vst")->viewport()->repaint();
    });
    // The grid must hold 1,000 rows, and GetCell(2, 999) must hold the title of the 1,000th prize
    // inserted.
    const bool complete = frm.FVST->GetRowCount() == prizes &&
                          frm.FVST->GetCell(2, prizes - 1) == QStringLiteral("第 %1 个奖项").arg(prizes);
    // Any dialog recorded by DialogSeam during setup or the runs counts as an error.
    const bool errors = !DialogSeam::Shown().empty();

    std::printf("LoadPrizeList, %d prizes, %d participants, into the prize window's grid, %d runs\n", prizes, people,
                runs);
    MustHold("every prize loaded", complete);
    MustHold("no error shown", !errors);
    // The budget applies to the load median only; the markers flag an incomplete grid or shown
    // dialogs beside it.
    std::printf("  load:          median %6.1f ms, worst %6.1f ms %s%s%s\n", load.median, load.worst,
                AtMost("LoadPrizeList of 1,000 prizes", load.median, 50, " ms").c_str(),
                complete ? "" : " - INCOMPLETE", errors ? " - ERRORS SHOWN" : "");
    std::printf("  load + paint:  median %6.1f ms, worst %6.1f ms\n", loadAndPaint.median, loadAndPaint.worst);
    return BudgetVerdict();
}
