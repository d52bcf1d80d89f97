// Draw screen figures with 100,000 participants and draws of 100 names on a 1920 × 1080 window, measured
// in one run: the start of a draw (pool read, and pool kept from the draw before) against the bare
// engine running the same pool query, the stop with
// its recording and planning, one tick, full repaints while names roll and while a board of 5,000
// winners scrolls, and the resident memory the loaded pool costs; then the repaints on a full-HD and a 4K
// screen side by side (with the names' outline and without it), and a tick of 500 names with the layout that keeps them
// on the screen.

#include "BenchSupport.h"
#include "core/common/DataFolder.h"
#include "core/data/LuckyHelper.h"
#include "core/data/SqliteHelper.h"
#include "gui/FindControl.h"
#include "gui/draw/CuePlayer.h"
#include "gui/draw/MainFrm.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/ClearMemoryHelper.h"
#include "gui/widgets/DrawWidgets.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

double ResidentMb()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The engine bare: the database opened and keyed, the key derived before any timing.
sqlite3 *OpenBare()
{
    sqlite3 *db = nullptr;
    sqlite3_open(GetFullPath(DataFolder::DatabaseFile).toUtf8().constData(), &db);
    sqlite3_key(db, "Rm4$wqe", 7);
    sqlite3_exec(db, "select count(*) from tb_Name", nullptr, nullptr, nullptr);
    return db;
}

// The same pool query, straight through the engine: prepare, step, read each title.
double BarePoolQuery(sqlite3 *db)
{
    const QString sql =
        SqlText({" select * ", " from tb_Name ", " where PrizeID is null or PrizeID = '' ", " order by id "});
    return Ms([&] {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * 2), &stmt, nullptr);
        QStringList titles;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            titles << QString::fromUtf16(static_cast<const char16_t *>(sqlite3_column_text16(stmt, 1)),
                                         sqlite3_column_bytes16(stmt, 1) / 2);
        sqlite3_finalize(stmt);
    });
}

// Two screens side by side, full HD and 4K, so both figures come from one run.
void UseTwoScreens(const QTemporaryDir &dir)
{
    QFile config(dir.filePath("screens.json"));
    if (config.open(QIODevice::WriteOnly))
        config.write(R"({"screens": [
            {"name": "HD", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
            {"name": "4K", "x": 1920, "y": 0, "width": 3840, "height": 2160, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toUtf8());
}

struct TScreenFigures {
    double rollingPaint = 0;
    double boardPaint = 0;
    int boardLines = 0;
};

// A draw screen full screen on the screen, its first prize planned and its names rolling.
std::unique_ptr<TFrmMain> RollingOn(QScreen *screen)
{
    ExecuteSQL("update tb_Name set PrizeID = null");
    auto frm = std::make_unique<TFrmMain>();
    frm->setScreen(screen);
    frm->show();
    if (!QTest::qWaitForWindowExposed(frm.get()))
        std::printf("the window was not shown\n");
    frm->setGeometry(screen->geometry());
    QApplication::processEvents();
    QTest::keyClick(frm.get(), Qt::Key_Space); // plan
    QTest::keyClick(frm.get(), Qt::Key_Space); // roll
    return frm;
}

// A full repaint while 100 names roll and a scroll step of a board of 5,000 winners; the names with
// their outline or, for comparison, without it.
TScreenFigures PaintFigures(QScreen *screen, bool outlined = true)
{
    TScreenFigures f;
    ExecuteSQL("update tb_Prize set AllNum = 200, PerNum = 100");
    const std::unique_ptr<TFrmMain> frm = RollingOn(screen);
    Find<TDrawLabel>(*frm, "lblLucky")->setOutlined(outlined);
    frm->tmrPreviewTimer();
    f.rollingPaint = Ms([&] { frm->repaint(); }, 50);
    QTest::keyClick(frm.get(), Qt::Key_Space); // stop
    ExecuteSQL("update tb_Name set PrizeID = (id - 1) / 100 + 1 where id <= 5000");
    ExecuteSQL("update tb_Prize set AllNum = 100");
    DialogSeam::SetNextAnswer(true);
    frm->NOpenPrizeTaskClick();
    auto *lucky = Find<TDrawLabel>(*frm, "lblLucky");
    f.boardLines = int(lucky->lines().size());
    lucky->move(lucky->x(), 0);
    f.boardPaint = Ms(
        [&] {
            frm->tmrLuckyTimer();
            frm->repaint();
        },
        100);
    return f;
}

// One tick of a draw of 500 names, laid out in columns to stay on the screen.
double TickOf500(QScreen *screen)
{
    ExecuteSQL("update tb_Prize set AllNum = 500, PerNum = 500");
    const std::unique_ptr<TFrmMain> frm = RollingOn(screen);
    return Ms([&] { frm->tmrPreviewTimer(); }, 20);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir screenConfig;
    UseTwoScreens(screenConfig);
    SelectMediaBackend();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    PrepareBenchProgramFolder(dir);

    for (int p = 1; p <= 50; ++p)
        InsertPrize(QStringLiteral("奖项%1").arg(p), 200, 100, "", "", p);
    {
        TSQLiteBatch batch;
        for (int i = 0; i < 100000; ++i) {
            InsertName(QStringLiteral("员工%1").arg(i, 6, 10, QChar('0')));
            batch.RowDone();
        }
    }

    TFrmMain frm;
    frm.show();
    frm.setGeometry(0, 0, 1920, 1080);
    QApplication::processEvents();

    auto space = [&] { QTest::keyClick(&frm, Qt::Key_Space); };
    space(); // plan

    // The references first, on connections as warm as the program's: the bare engine's opened and keyed
    // once, its pages read once before the runs that count.
    constexpr int runs = 7;
    sqlite3 *bareDb = OpenBare();
    BarePoolQuery(bareDb);
    std::vector<double> bareRuns;
    for (int i = 0; i < runs; ++i)
        bareRuns.push_back(BarePoolQuery(bareDb));
    sqlite3_close(bareDb);
    const double wrapper = Ms([] {
        QueryTable(
            SqlText({" select * ", " from tb_Name ", " where PrizeID is null or PrizeID = '' ", " order by id "}));
    });
    const double openCue =
        Ms([&] { Find<TCuePlayer>(frm, "MediaPlayer1")->Play(frm.Dir() + "Data/抽奖音乐/抽奖进行中.mp3"); });

    // The pool's memory: read around the first start alone, with the references' memory given back.
    ClearMemory();
    const double idleMb = ResidentMb();
    std::vector<double> staleRuns{Ms(space)};
    ClearMemory();
    const double poolMb = ResidentMb();
    const double tick = Ms([&] { frm.tmrPreviewTimer(); }, 50);
    const double rollingPaint = Ms([&] { frm.repaint(); }, 50);
    std::vector<double> stopRuns{Ms(space)};

    // Then starts by turns: one that keeps the pool (only the stop's own winners left it since it was read),
    // one right after an import of 1,000 names (read on Space, as when the operator is quicker than the
    // catching up), and one after an import with the screen left to catch up as it waits for the operator;
    // each draw stopped after one tick, its stop timed.
    int imported = 0;
    const auto import1000 = [&imported] {
        TSQLiteBatch batch;
        for (int i = 0; i < 1000; ++i, ++imported) {
            InsertName(QStringLiteral("新员工%1").arg(imported, 6, 10, QChar('0')));
            batch.RowDone();
        }
    };
    std::vector<double> keptRuns, caughtUpRuns;
    qsizetype keptPool = 0;
    bool caughtUp = true;
    for (int i = 0;; ++i) {
        keptRuns.push_back(Ms(space));
        keptPool = frm.NameListAll().size();
        frm.tmrPreviewTimer();
        stopRuns.push_back(Ms(space));
        if (i + 1 == runs)
            break;
        import1000();
        staleRuns.push_back(Ms(space));
        frm.tmrPreviewTimer();
        stopRuns.push_back(Ms(space));
        import1000();
        QElapsedTimer waited;
        waited.start();
        while (frm.PoolIsStale() && waited.elapsed() < 10'000)
            QTest::qWait(20);
        caughtUp = caughtUp && !frm.PoolIsStale();
        caughtUpRuns.push_back(Ms(space));
        frm.tmrPreviewTimer();
        stopRuns.push_back(Ms(space));
    }
    const bool recorded = QueryTable("select count(*) from tb_Name where PrizeID is not null")->FieldAsInteger(0) ==
                          100 * qlonglong(stopRuns.size());
    const TSpread bare = SpreadOf(bareRuns), stale = SpreadOf(staleRuns), kept = SpreadOf(keptRuns),
                  stop = SpreadOf(stopRuns), caught = SpreadOf(caughtUpRuns);

    // A board of 5,000 winners: 50 prizes of 100 each.
    ExecuteSQL("update tb_Name set PrizeID = (id - 1) / 100 + 1 where id <= 5000");
    ExecuteSQL("update tb_Prize set AllNum = 100");
    DialogSeam::SetNextAnswer(true);
    frm.NOpenPrizeTaskClick();
    const int boardLines = int(Find<TDrawLabel>(frm, "lblLucky")->lines().size());
    Find<TDrawLabel>(frm, "lblLucky")->move(Find<TDrawLabel>(frm, "lblLucky")->x(), 0);
    const double boardPaint = Ms(
        [&] {
            frm.tmrLuckyTimer();
            frm.repaint();
        },
        100);

    frm.hide();
    QScreen *hdScreen = nullptr, *uhdScreen = nullptr;
    for (QScreen *s : QGuiApplication::screens())
        (s->size().height() > 1080 ? uhdScreen : hdScreen) = s;
    const TScreenFigures hd = PaintFigures(hdScreen), uhd = PaintFigures(uhdScreen);
    const TScreenFigures hdPlain = PaintFigures(hdScreen, false), uhdPlain = PaintFigures(uhdScreen, false);
    const double tick500 = TickOf500(hdScreen);

    std::printf("100,000 participants, draws of 100 names, window 1920 x 1080; medians of %d runs [least - most]\n",
                runs);
    std::printf("  Space to start right after an import (read):  %7.1f ms [%.1f - %.1f]\n", stale.median, stale.least,
                stale.most);
    MustHold("the pool caught up with each import within 10 s", caughtUp);
    std::printf("  first Space after an import of 1,000, caught up: %5.1f ms [%.1f - %.1f] %s\n", caught.median,
                caught.least, caught.most, AtMost("first Space after an import", caught.median, 16, " ms").c_str());
    std::printf("  Space to start, pool kept (%lld left):       %7.1f ms [%.1f - %.1f] %s\n", qlonglong(keptPool),
                kept.median, kept.least, kept.most, AtMost("start with the pool kept", kept.median, 16, " ms").c_str());
    std::printf("  same pool query on the bare engine (warm):   %7.1f ms [%.1f - %.1f]\n", bare.median, bare.least,
                bare.most);
    std::printf("    stale start / bare = %.2f %s\n", stale.median / bare.median,
                AtMost("stale start / bare", stale.median / bare.median, 1.2).c_str());
    std::printf("    kept start / bare = %.3f %s\n", kept.median / bare.median,
                AtMost("kept start / bare", kept.median / bare.median, 0.15).c_str());
    std::printf("    of which: the query into a result table %.1f ms, opening the rolling cue %.1f ms\n", wrapper,
                openCue);
    MustHold("every stop recorded its 100 winners", recorded);
    std::printf("  Space to stop (100 recorded%s, next plan): %7.1f ms [%.1f - %.1f] %s\n",
                recorded ? "" : " - MISSING", stop.median, stop.least, stop.most,
                AtMost("Space to stop", stop.median, 50, " ms").c_str());
    std::printf("  one tick of 100 names:                        %7.2f ms %s\n", tick,
                AtMost("one tick of 100 names", tick, 5, " ms").c_str());
    std::printf("  full repaint while names roll:                %7.2f ms %s\n", rollingPaint,
                AtMost("full repaint while names roll", rollingPaint, 8, " ms").c_str());
    std::printf("  scroll step + repaint, board of %d lines:   %7.2f ms %s\n", boardLines, boardPaint,
                AtMost("scroll step + repaint of the board", boardPaint, 8, " ms").c_str());
    std::printf("  on the two screens, full screen:               1920 x 1080   3840 x 2160\n");
    std::printf("    full repaint while 100 names roll:         %8.2f ms   %8.2f ms %s %s\n", hd.rollingPaint,
                uhd.rollingPaint,
                AtMost("full repaint while names roll, 1920 x 1080", hd.rollingPaint, 8, " ms").c_str(),
                AtMost("full repaint while names roll, 3840 x 2160", uhd.rollingPaint, 8, " ms").c_str());
    std::printf("    scroll step + repaint, board of %d lines: %8.2f ms   %8.2f ms %s %s\n", uhd.boardLines,
                hd.boardPaint, uhd.boardPaint,
                AtMost("scroll step + repaint of the board, 1920 x 1080", hd.boardPaint, 8, " ms").c_str(),
                AtMost("scroll step + repaint of the board, 3840 x 2160", uhd.boardPaint, 8, " ms").c_str());
    std::printf("    the same without the names' outline:\n");
    std::printf("    full repaint while 100 names roll:         %8.2f ms   %8.2f ms\n", hdPlain.rollingPaint,
                uhdPlain.rollingPaint);
    std::printf("    scroll step + repaint, board of %d lines: %8.2f ms   %8.2f ms\n", uhdPlain.boardLines,
                hdPlain.boardPaint, uhdPlain.boardPaint);
    std::printf("  one tick of 500 names with its layout (1920 x 1080): %.2f ms %s\n", tick500,
                AtMost("one tick of 500 names", tick500, 8, " ms").c_str());
    std::printf("  resident memory around the pool's loading alone: %.1f MB before, %.1f MB after: +%.1f MB %s\n",
                idleMb, poolMb, poolMb - idleMb,
                AtMost("memory of the loaded pool", poolMb - idleMb, 50, " MB").c_str());
    CloseDatabases();
    return BudgetVerdict();
}
