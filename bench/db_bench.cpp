// Database figures, measured side by side in one run on real enciphered files:
//  1. one one-row query and one one-row update on the kept connection, against the same two operations
//     opening, keying and closing the database each time;
//  2. 10,000 x (duplicate check + insert) inside one batch, against 10,000 inserts through one prepared
//     statement in one transaction;
//  3. planning the next prize and recording 100 winners among 100,000 participants and 50 prizes, with
//     and without the lookup indexes.

#include "Budget.h"
#include "core/common/DataFolder.h"
#include "core/data/LuckyHelper.h"
#include "core/data/SqliteHelper.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlcipher/sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Times one call of work in seconds on the steady clock; callers divide by their own repeat count
// and multiply by 1e3 to print milliseconds.
double Seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Removes the database file before provisioning, so each section starts on a new database rather
// than on rows left by the one before. A provisioning problem is printed and ends the process with
// status 1, so no figure is taken on a folder that failed to set up.
void Fresh(const QString &dir)
{
    QFile::remove(dir + "/Data/Data.dll");
    DataFolder::SetProgramDir(dir);
    const QString problem = ProvisionDataFolder();
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
        std::exit(1);
    }
}

void ReusedConnection(const QString &dir)
{
    Fresh(dir);
    InsertPrize("一等奖", 1, 1, "", "", 1);
    // Both sides time this same query and update on prize id 1, the one prize inserted above.
    auto queryAndUpdate = [] {
        QueryTable("select Title from tb_Prize where id = 1");
        ExecuteSQL(SqlText({" update tb_Prize set", " AllNum = AllNum + 1", " where id=1"}));
    };
    // Five runs of each: 400 pairs on the kept connection, 4 pairs opening it each time.
    const int runs = 5, reusedPairs = 400, freshPairs = 4;
    std::vector<double> reusedRuns, freshRuns, ratios;
    // Opening and keying the kept connection here keeps that one-time cost out of the first timed
    // run.
    queryAndUpdate(); // the kept connection opened and keyed before it is timed
    for (int r = 0; r < runs; ++r) {
        // Dividing by the pair count gives seconds per pair: 400 pairs in 0.2 s give 0.5 ms.
        reusedRuns.push_back(Seconds([&] {
                                 for (int i = 0; i < reusedPairs; ++i)
                                     queryAndUpdate();
                             }) /
                             reusedPairs);
        freshRuns.push_back(
            Seconds([&] {
                for (int i = 0; i < freshPairs; ++i) {
                    // Closing before each operation makes both the query and the update open and
                    // key the file again. That is why only 4 pairs are run against 400.
                    CloseDatabases(); // open and key again for each of the two operations
                    QueryTable("select Title from tb_Prize where id = 1");
                    CloseDatabases();
                    ExecuteSQL(SqlText({" update tb_Prize set", " AllNum = AllNum + 1", " where id=1"}));
                }
            }) /
            freshPairs);
        // Each ratio is taken from the same run's two figures, so drift between runs does not
        // reach it. The median is then taken over the ratios, not formed from the two medians.
        ratios.push_back(freshRuns.back() / reusedRuns.back());
    }
    const TSpread reused = SpreadOf(reusedRuns), fresh = SpreadOf(freshRuns), ratio = SpreadOf(ratios);
    std::printf("medians of %d runs [least - most]\n", runs);
    std::printf("query + update, kept connection:          %9.3f ms [%.3f - %.3f]\n", reused.median * 1e3,
                reused.least * 1e3, reused.most * 1e3);
    std::printf("query + update, open/key/close each time:  %9.3f ms [%.3f - %.3f]\n", fresh.median * 1e3,
                fresh.least * 1e3, fresh.most * 1e3);
    // A median ratio below 20 is remembered as a miss and reported by BudgetVerdict.
    std::printf("  kept connection is %.0fx faster [%.0f - %.0f] %s\n\n", ratio.median, ratio.least, ratio.most,
                AtLeast("kept connection against open/key/close", ratio.median, 20, "x").c_str());
}

// The batch on the program's connection against one prepared statement on the bare engine, both opened
// and keyed before the timing, each into a new database.
void BatchInsert(const QString &dir)
{
    const int rows = 10000, runs = 5;
    std::vector<double> batchedRuns, preparedRuns, ratios;
    for (int r = 0; r < runs; ++r) {
        // Each run starts from a new database. The count query opens and keys the program's
        // connection before timing, as the bare side does below.
        Fresh(dir);
        QueryTable("select count(*) from tb_Name");
        batchedRuns.push_back(Seconds([&] {
            // The batch lives only inside the timed lambda, so whatever it does when it ends is
            // timed too.
            TSQLiteBatch batch;
            for (int i = 0; i < rows; ++i) {
                // Zero-padding to five digits makes all 10,000 titles distinct; i = 42 gives
                // 员工00042.
                const QString title = QStringLiteral("员工%1").arg(i, 5, 10, QChar('0'));
                if (!NameExists(title))
                    InsertName(title);
                batch.RowDone();
            }
        }));

        Fresh(dir);
        // Closing the program's connection leaves the bare connection alone on the new file.
        CloseDatabases();
        sqlite3 *db = nullptr;
        sqlite3_open(GetFullPath(DataFolder::DatabaseFile).toUtf8().constData(), &db);
        sqlite3_key(db, "Rm4$wqe", 7);
        // This first read makes the keying and the first page reads happen before the timing.
        sqlite3_exec(db, "select count(*) from tb_Name", nullptr, nullptr, nullptr);
        preparedRuns.push_back(Seconds([&] {
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(db, "insert into tb_Name(Title) values(?)", -1, &stmt, nullptr);
            for (int i = 0; i < rows; ++i) {
                const QByteArray title = QStringLiteral("员工%1").arg(i, 5, 10, QChar('0')).toUtf8();
                // SQLITE_TRANSIENT makes the engine copy the bytes, since title is destroyed at
                // the end of each iteration.
                sqlite3_bind_text(stmt, 1, title.constData(), static_cast<int>(title.size()), SQLITE_TRANSIENT);
                sqlite3_step(stmt);
                // Resetting lets the one prepared statement be stepped again with the next
                // binding.
                sqlite3_reset(stmt);
            }
            sqlite3_finalize(stmt);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }));
        sqlite3_close(db);
        ratios.push_back(batchedRuns.back() / preparedRuns.back());
    }
    const TSpread batched = SpreadOf(batchedRuns), prepared = SpreadOf(preparedRuns), ratio = SpreadOf(ratios);
    // Two budgets come from this run: the batched median must be at most 1,000 ms and the
    // batch/prepared ratio at most 10x.
    std::printf("10,000 x (NameExists + InsertName) in one batch: %8.1f ms [%.1f - %.1f] %s\n", batched.median * 1e3,
                batched.least * 1e3, batched.most * 1e3,
                AtMost("10,000 checked inserts in one batch", batched.median * 1e3, 1000, " ms").c_str());
    std::printf("10,000 inserts, one prepared statement:         %8.1f ms [%.1f - %.1f]\n", prepared.median * 1e3,
                prepared.least * 1e3, prepared.most * 1e3);
    std::printf("  batch / prepared = %.1fx [%.1f - %.1f] %s\n\n", ratio.median, ratio.least, ratio.most,
                AtMost("batch / prepared statement", ratio.median, 10, "x").c_str());
}

void Indexes(const QString &dir)
{
    Fresh(dir);
    {
        TSQLiteBatch batch;
        for (int p = 1; p <= 50; ++p)
            InsertPrize(QStringLiteral("奖项%1").arg(p), 100, 10, "", "", p);
        for (int i = 0; i < 100000; ++i) {
            InsertName(QStringLiteral("员工%1").arg(i, 6, 10, QChar('0')));
            batch.RowDone();
        }
    }
    // winner carries over between the two calls of record, so the second call updates other rows.
    // The first call covers winners 0–99 and the second 100–199. Winner 3 updates 员工000021.
    int winner = 0;
    auto plan = [] {
        return Seconds([] {
            QueryTable(SqlText({" select * from vb_Prize_HadNum ", " where AllNum > HadNum ", " order by Sort asc"}));
        });
    };
    auto record = [&] {
        return Seconds([&] {
            TSQLiteBatch batch;
            for (int i = 0; i < 100; ++i, ++winner)
                ExecuteSQL(SqlText(
                    {" update tb_Name set PrizeID = 1 ",
                     " where Title = " + QuotedStr(QStringLiteral("员工%1").arg(winner * 7, 6, 10, QChar('0')))}));
        });
    };
    // The indexed figures must be taken before the indexes are dropped below. The two initialisers
    // run in order, so the plan is timed before the record.
    const double planWith = plan(), recordWith = record();
    ExecuteSQL("drop index ix_Name_PrizeID");
    ExecuteSQL("drop index ix_Name_Title");
    const double planWithout = plan(), recordWithout = record();
    // This section only prints its figures; it checks no budget.
    std::printf("100,000 participants, 50 prizes        with indexes   without\n");
    std::printf("  plan the next prize (view)         %9.2f ms  %9.2f ms\n", planWith * 1e3, planWithout * 1e3);
    std::printf("  record 100 winners by their text   %9.2f ms  %9.2f ms\n", recordWith * 1e3, recordWithout * 1e3);
}

} // namespace

// All three sections share one temporary folder, and each starts over through Fresh. The exit code
// comes from BudgetVerdict: 0 only when no budget above was missed.
int main()
{
    QTemporaryDir dir;
    ReusedConnection(dir.path());
    BatchInsert(dir.path());
    Indexes(dir.path());
    CloseDatabases();
    return BudgetVerdict();
}
