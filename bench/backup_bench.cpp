// Copies before clearings, on a real enciphered database of 100,000 participants, 50 prizes and 5,000
// winners, as the program holds it open:
//  1. a copy into Data/备份/ (the engine's online backup, the newest 20 kept): needs <= 300 ms;
//  2. putting a copy back (the state before copied first, the record of the evening kept): needs <= 1 s;
//  3. side by side, the plain file copy of the same database, for scale.

#include "Budget.h"
#include "core/common/DataFolder.h"
#include "core/data/Backup.h"
#include "core/data/DrawRecord.h"
#include "core/data/LuckyHelper.h"
#include "core/data/SqliteHelper.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double Ms(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct TFigures {
    double median = 0;
    double worst = 0;
};

TFigures Runs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(Ms(work));
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

void Fail(const QString &why)
{
    std::fprintf(stderr, "%s\n", why.toUtf8().constData());
    std::exit(1);
}

void Fill()
{
    TSQLiteBatch batch(QString::fromUtf8(DataFolder::DatabaseFile), 1000000);
    for (int p = 1; p <= 50; ++p)
        InsertPrize(QStringLiteral("奖项%1").arg(p), 100, 10, QString(), QString(), p);
    for (int i = 0; i < 100000; ++i)
        InsertName(QStringLiteral("员工%1").arg(i, 6, 10, QChar('0')));
    ExecuteSQL("update tb_Name set PrizeID = 1 + id % 50 where id <= 5000");
    for (int i = 0; i < 100; ++i)
        AppendDrawRecord(RecordKind::Draw, QStringLiteral("奖项%1").arg(i % 50 + 1), i / 50 + 1, 100000 - i * 50,
                         QStringLiteral("员工000001、员工000002"));
}

} // namespace

int main()
{
    QTemporaryDir dir;
    DataFolder::SetProgramDir(dir.path());
    if (const QString problem = ProvisionDataFolder(); !problem.isEmpty())
        Fail(problem);
    Fill();
    const QString db = GetFullPath(QString::fromUtf8(DataFolder::DatabaseFile));
    std::printf("database: %lld bytes, %d participants\n\n", static_cast<long long>(QFileInfo(db).size()),
                static_cast<int>(QueryTable("select count(*) from tb_Name")->FieldAsInteger(0)));

    QString last;
    const TFigures backup = Runs(7, [&] {
        if (const QString problem = BackupDatabase(&last); !problem.isEmpty())
            Fail(problem);
    });
    std::printf("copy into Data/备份/:     median %7.1f ms, worst %7.1f ms %s\n", backup.median, backup.worst,
                AtMost("copy into Data/备份/", backup.median, 300, " ms").c_str());

    const TFigures restore = Runs(5, [&] {
        if (const QString problem = RestoreBackup(last); !problem.isEmpty())
            Fail(problem);
        QueryTable("select count(*) from tb_Name"); // the first operation after it opens the file again
    });
    std::printf("restore (copy first):     median %7.1f ms, worst %7.1f ms %s\n", restore.median, restore.worst,
                AtMost("restore of a copy", restore.median, 1000, " ms").c_str());

    const QString plain = dir.filePath("plain.dll");
    const TFigures fileCopy = Runs(7, [&] {
        QFile::remove(plain);
        QFile::copy(db, plain);
    });
    std::printf("plain file copy, for scale: median %5.1f ms\n", fileCopy.median);
    std::printf("  the online copy takes %.1fx the plain file copy\n",
                backup.median / std::max(0.001, fileCopy.median));

    if (QueryTable("select count(*) from tb_Name")->FieldAsInteger(0) != 100000)
        Fail(QStringLiteral("the restored database lost participants"));
    CloseDatabases();
    return BudgetVerdict();
}
