#pragma once
// What every window benchmark starts from: an offscreen display set before the application exists, and
// a program folder of its own with a new database and the four cue files.

#include "Budget.h"
#include "core/common/DataFolder.h"
#include "core/data/SqliteHelper.h"
#include "gui/widgets/BaseHelper.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

inline void PrepareBenchProgramFolder(const QTemporaryDir &dir)
{
    DataFolder::SetProgramDir(dir.path());
    ProvisionDataFolder();
    const QString cue = QStringLiteral(LUCKY_SOURCE_DIR "/tests/gui/draw/fixtures/short.mp3");
    for (const char *name : {"运行程序.mp3", "抽奖进行中.mp3", "抽奖停止.mp3", "展示中奖名单.mp3"})
        QFile::copy(cue, dir.path() + "/Data/抽奖音乐/" + QString::fromUtf8(name));
    DialogSeam::SetCapturing(true); // boxes are answered, not shown
}

// Milliseconds one call of `work` takes, averaged over `runs` calls.
inline double Ms(const std::function<void()> &work, int runs = 1)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / runs;
}

struct TFigures {
    double median = 0;
    double worst = 0;
};

// Times `work` once per run (it gets the run's number) and gives the median and the worst run.
inline TFigures Runs(int runs, const std::function<void(int)> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(Ms([&] { work(i); }));
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}
