#pragma once
// The program folder of a window test: boxes and dialogs are answered through the seam instead of
// shown, and the four cues can be put in place from the short test tone.

#include "ProgramFolder.h"
#include "gui/widgets/BaseHelper.h"

#include <QFile>

class TWindowFolder : public TProgramFolder {
public:
    explicit TWindowFolder(TStart start = Provisioned) : TProgramFolder(start) { DialogSeam::SetCapturing(true); }
    ~TWindowFolder() { DialogSeam::SetCapturing(false); }

    // Copies the tone to each of the four cue files; false when one could not be written.
    bool InstallCues(const QString &tone) const
    {
        for (const char *cue : {"运行程序.mp3", "抽奖进行中.mp3", "抽奖停止.mp3", "展示中奖名单.mp3"}) {
            if (!QFile::copy(tone, filePath(QStringLiteral("Data/抽奖音乐/") + QString::fromUtf8(cue))))
                return false;
        }
        return true;
    }
};
