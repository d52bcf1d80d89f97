// The four cues: start-up, rolling (loops while names roll), stop, and results (loops under the board).

#include "gui/draw/MainFrm.h"

#include "core/common/DataFolder.h"
#include "gui/draw/CuePlayer.h"

QString TFrmMain::CuePath(const char *fileName) const
{
    return FDir + QString::fromUtf8(DataFolder::MusicDir) + QString::fromUtf8(fileName);
}

namespace {
const char *const CueFiles[] = {"运行程序.mp3", "抽奖进行中.mp3", "抽奖停止.mp3", "展示中奖名单.mp3"};
}

// Opened at start, so that no draw waits for a cue file to open.
void TFrmMain::PreloadCues()
{
    QStringList paths;
    for (const char *name : CueFiles)
        paths << CuePath(name);
    MediaPlayer1->Preload(paths);
}

void TFrmMain::PlayStartupCue()
{
    MediaPlayer1->Play(CuePath(CueFiles[0]));
}

void TFrmMain::PlayRollingCue()
{
    MediaPlayer1->Play(CuePath(CueFiles[1]));
}

void TFrmMain::PlayStopCue()
{
    MediaPlayer1->Play(CuePath(CueFiles[2]));
}

void TFrmMain::PlayResultsCue()
{
    MediaPlayer1->Play(CuePath(CueFiles[3]));
}

// A cue that reached its end starts again while the draw state asks for it.
void TFrmMain::MediaPlayer1Notify()
{
    if (FSession->CurStatus() == GameStart)
        PlayRollingCue();
    if (FSession->CurStatus() == ShowLucky)
        PlayResultsCue();
}
