// The four cues: start-up, rolling (loops while names roll), stop, and results (loops under the board).

#include "gui/draw/MainFrm.h"

#include "core/common/DataFolder.h"
#include "gui/draw/CuePlayer.h"
#include "gui/widgets/BaseHelper.h"

#include <QTimer>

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

// A cue that cannot be played never stops the draw: the transition goes on silently, and the problem is
// reported once per file while the program runs, after the transition has done its work.
void TFrmMain::PlayCue(const char *fileName)
{
    const QString path = CuePath(fileName);
    try {
        MediaPlayer1->Play(path);
    } catch (const ECuePlayError &e) {
        if (FCuesReported.contains(path))
            return;
        FCuesReported.insert(path);
        const QString text = QString::fromUtf8(e.what());
        QTimer::singleShot(0, this, [text] { ShowError(text); });
    }
}

void TFrmMain::PlayStartupCue()
{
    PlayCue(CueFiles[0]);
}

void TFrmMain::PlayRollingCue()
{
    PlayCue(CueFiles[1]);
}

void TFrmMain::PlayStopCue()
{
    PlayCue(CueFiles[2]);
}

void TFrmMain::PlayResultsCue()
{
    PlayCue(CueFiles[3]);
}

// A cue that reached its end starts again while the draw state asks for it.
void TFrmMain::MediaPlayer1Notify()
{
    if (FSession->CurStatus() == GameStart)
        PlayRollingCue();
    if (FSession->CurStatus() == ShowLucky)
        PlayResultsCue();
}
