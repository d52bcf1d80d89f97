#include "gui/draw/CuePlayer.h"

#include <QAudioOutput>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QThread>
#include <QUrl>

#include <sys/stat.h>

namespace {

[[noreturn]] void Fail(const QString &path, const QString &reason)
{
    throw ECuePlayError(QStringLiteral("无法播放音乐文件 %1：%2").arg(path, reason).toStdString());
}

// The player reports a bad file only later and asynchronously; the cue's handler must stop at once,
// so the file is checked here: present, readable, and starting like MP3 (an ID3v2 tag or the sync bits
// of an MPEG audio frame).
void CheckCueFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        Fail(path, QStringLiteral("文件不存在"));
    if (!info.isFile())
        Fail(path, QStringLiteral("不是可以播放的 MP3 文件"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(path, QStringLiteral("无法读取"));
    const QByteArray head = file.read(3);
    if (head.isEmpty() && file.error() != QFileDevice::NoError)
        Fail(path, QStringLiteral("无法读取"));
    const bool id3 = head.startsWith("ID3");
    const bool frameSync = head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF &&
                           (static_cast<unsigned char>(head[1]) & 0xE0) == 0xE0;
    if (!id3 && !frameSync)
        Fail(path, QStringLiteral("不是可以播放的 MP3 文件"));
}

// What the file at a path was when its player opened it: a file replaced since is opened again.
QString FileStamp(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1/%2/%3.%4").arg(st.st_ino).arg(st.st_size).arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
}

// Qt 6.4's gstreamer player may end a play after its first block of sound when it opened the file
// with a duration still unknown; such an end, at position 0, is played again a few times at most.
constexpr int MaxRestarts = 3;

} // namespace

// The players themselves, in a thread of their own (see the header).
class TCueWorker : public QObject {
public:
    explicit TCueWorker(TCuePlayer *front) : FFront(front) {}
    ~TCueWorker() override;

    void Preload(const QStringList &paths);
    void Play(const QString &path, quint64 playId);
    void Stop(quint64 playId);

private:
    struct TCue;
    TCue &CueFor(const QString &path);
    void Open(TCue &cue);
    void Silence(TCue &cue);
    void OnMediaStatusChanged(TCue &cue, int status);
    void OnError(TCue &cue, int error, const QString &text);
    // Tells the front, in its own thread.
    template <typename F>
    void Report(F &&f)
    {
        QMetaObject::invokeMethod(FFront, std::forward<F>(f), Qt::QueuedConnection);
    }

    TCuePlayer *FFront;
    std::vector<std::unique_ptr<TCue>> FCues;
    TCue *FCurrent = nullptr;
    quint64 FPlayId = 0;
};

struct TCueWorker::TCue {
    QString path;
    QString stamp;
    QMediaPlayer *player = nullptr;
    QAudioOutput *output = nullptr;
    bool failed = false;       // the decoder gave up on the file: open it anew before the next play
    bool stopWhenOpen = false; // silenced while still opening
    bool awaitingEnd = false;
    int restarts = 0;

    bool Opening() const { return player->mediaStatus() == QMediaPlayer::LoadingMedia; }
};

void SelectMediaBackend()
{
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

TCueWorker::~TCueWorker()
{
    for (const auto &cue : FCues) {
        cue->player->disconnect(this);
        delete cue->player; // before its output
        delete cue->output;
    }
}

TCueWorker::TCue &TCueWorker::CueFor(const QString &path)
{
    for (const auto &cue : FCues)
        if (cue->path == path)
            return *cue;
    auto cue = std::make_unique<TCue>();
    cue->path = path;
    cue->player = new QMediaPlayer;
    cue->output = new QAudioOutput;
    cue->player->setAudioOutput(cue->output);
    TCue *c = cue.get();
    connect(cue->player, &QMediaPlayer::mediaStatusChanged, this,
            [this, c](QMediaPlayer::MediaStatus status) { OnMediaStatusChanged(*c, status); });
    // A decoder failure arrives after Play has returned; the draw goes on without the cue.
    connect(cue->player, &QMediaPlayer::errorOccurred, this,
            [this, c](QMediaPlayer::Error error, const QString &text) { OnError(*c, error, text); });
    FCues.push_back(std::move(cue));
    return *c;
}

void TCueWorker::Open(TCue &cue)
{
    cue.stamp = FileStamp(cue.path);
    cue.failed = false;
    cue.player->setSource(QUrl::fromLocalFile(QFileInfo(cue.path).absoluteFilePath()));
}

void TCueWorker::Preload(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (QFileInfo(path).isFile())
            Open(CueFor(path));
    }
}

void TCueWorker::Silence(TCue &cue)
{
    cue.awaitingEnd = false;
    if (cue.Opening()) {
        cue.output->setMuted(true);
        cue.stopWhenOpen = true;
    } else {
        cue.player->stop();
    }
}

void TCueWorker::Play(const QString &path, quint64 playId)
{
    FPlayId = playId;
    if (FCurrent) {
        Silence(*FCurrent);
        FCurrent = nullptr;
    }

    TCue &cue = CueFor(path);
    const bool fresh = cue.player->source().isEmpty();
    if (!cue.Opening() && (fresh || cue.failed || cue.stamp != FileStamp(path)))
        Open(cue);
    else if (!cue.Opening() && cue.player->playbackState() != QMediaPlayer::StoppedState)
        cue.player->stop(); // the same cue again while it sounds: from the start
    cue.stopWhenOpen = false;
    cue.output->setMuted(false);
    cue.restarts = 0;
    cue.awaitingEnd = true;
    FCurrent = &cue;
    cue.player->play();
}

void TCueWorker::Stop(quint64 playId)
{
    FPlayId = playId;
    if (!FCurrent)
        return;
    Silence(*FCurrent);
    FCurrent = nullptr;
}

void TCueWorker::OnError(TCue &cue, int error, const QString &text)
{
    if (error == QMediaPlayer::NoError)
        return;
    cue.failed = true;
    cue.awaitingEnd = false;
    Report([front = FFront, text, playId = FCurrent == &cue ? FPlayId : 0] { front->CueFailed(text, playId); });
    // The player still calls itself playing after such a failure; close the failed cue from a later turn
    // of the event loop, since the player is in the middle of reporting.
    QMetaObject::invokeMethod(
        this,
        [this, c = &cue] {
            if (c->Opening())
                return;
            c->player->stop();
            if (FCurrent == c)
                FCurrent = nullptr;
        },
        Qt::QueuedConnection);
}

void TCueWorker::OnMediaStatusChanged(TCue &cue, int status)
{
    if (cue.stopWhenOpen && status != QMediaPlayer::LoadingMedia) {
        // Silenced while it was opening: stop it now that doing so is safe.
        cue.stopWhenOpen = false;
        QMetaObject::invokeMethod(
            this,
            [c = &cue] {
                if (!c->Opening() && c->output->isMuted())
                    c->player->stop();
            },
            Qt::QueuedConnection);
        return;
    }
    if (status != QMediaPlayer::EndOfMedia || !cue.awaitingEnd || FCurrent != &cue)
        return;
    cue.awaitingEnd = false;
    const bool cutShort = cue.player->position() <= 0 && cue.restarts < MaxRestarts;
    // From a later turn of the event loop: neither the restart nor a receiver that starts the next cue
    // may re-enter the player while it is still delivering this status. A Play or Stop in between means
    // the play no longer counts.
    const quint64 playId = FPlayId;
    QMetaObject::invokeMethod(
        this,
        [this, playId, cutShort, c = &cue] {
            if (playId != FPlayId)
                return;
            if (cutShort) {
                ++c->restarts;
                c->awaitingEnd = true;
                c->player->stop();
                c->player->play();
            } else {
                Report([front = FFront, playId] { front->CueEnded(playId); });
            }
        },
        Qt::QueuedConnection);
}

// --- The front, in the window's thread -----------------------------------------------------------

TCuePlayer::TCuePlayer(QObject *parent) : QObject(parent), FThread(new QThread), FWorker(new TCueWorker(this))
{
    FThread->setObjectName(QStringLiteral("cues"));
    FWorker->moveToThread(FThread);
    FThread->start();
}

TCuePlayer::~TCuePlayer()
{
    FWorker->deleteLater(); // the players go with it, in their own thread
    FThread->quit();
    // A player hanging in the media backend keeps its thread: it is left behind rather than holding up
    // the program's end.
    if (FThread->wait(QDeadlineTimer(5000)))
        delete FThread;
}

void TCuePlayer::Preload(const QStringList &paths)
{
    QMetaObject::invokeMethod(
        FWorker, [worker = FWorker, paths] { worker->Preload(paths); }, Qt::QueuedConnection);
}

void TCuePlayer::Play(const QString &path)
{
    Stop(); // what sounded is silenced, also when this file cannot be played
    CheckCueFile(path);
    FSource = path;
    FPlaying = true;
    QMetaObject::invokeMethod(
        FWorker, [worker = FWorker, path, id = FPlayId] { worker->Play(path, id); }, Qt::QueuedConnection);
}

void TCuePlayer::Stop()
{
    ++FPlayId;
    const bool open = !FSource.isEmpty();
    FSource.clear();
    FPlaying = false;
    if (open)
        QMetaObject::invokeMethod(
            FWorker, [worker = FWorker, id = FPlayId] { worker->Stop(id); }, Qt::QueuedConnection);
}

bool TCuePlayer::IsPlaying() const
{
    return FPlaying;
}

QString TCuePlayer::Source() const
{
    return FSource;
}

QString TCuePlayer::LastError() const
{
    return FLastError;
}

void TCuePlayer::CueEnded(quint64 playId)
{
    if (playId != FPlayId)
        return; // a play stopped or replaced since
    FPlaying = false;
    Q_EMIT endedNaturally();
}

void TCuePlayer::CueFailed(const QString &text, quint64 playId)
{
    FLastError = text;
    if (playId == FPlayId) {
        FPlaying = false;
        FSource.clear();
    }
}
