#pragma once
// What every window benchmark starts from: an offscreen display set before the application exists, and
// a program folder of its own with a new database and the four cue files.

#include "app/DataFolder.h"
#include "data/SqliteHelper.h"
#include "ui/BaseHelper.h"

#include <QFile>
#include <QTemporaryDir>

inline void PrepareBenchProgramFolder(const QTemporaryDir &dir)
{
    DataFolder::SetProgramDir(dir.path());
    ProvisionDataFolder();
    const QString cue = QStringLiteral(LUCKY_SOURCE_DIR "/tests/draw/fixtures/short.mp3");
    for (const char *name : {"运行程序.mp3", "抽奖进行中.mp3", "抽奖停止.mp3", "展示中奖名单.mp3"})
        QFile::copy(cue, dir.path() + "/Data/抽奖音乐/" + QString::fromUtf8(name));
    DialogSeam::SetCapturing(true); // boxes are answered, not shown
}
