#pragma once
// The invisible player behind the draw screen's music cues: at most one cue sounds at a time.
//
// Qt 6.4's gstreamer player can deadlock the calling thread when it is told to stop, seek or open
// another file while it is still opening one (its streaming thread is then inside its own pad set-up),
// and now and then even while it opens a file at all. So every cue file keeps a player of its own,
// opened once (Preload opens them all at start), a player that is still opening is never stopped or
// re-opened (it is muted and stopped once it is open), and the players live in a thread of their own:
// should one hang all the same, the cues fall silent and the draw screen goes on.

#include <QObject>
#include <QString>
#include <QStringList>

#include <stdexcept>

class QThread;
class TCueWorker;

// A cue file that is missing or cannot be played. Raised synchronously by TCuePlayer::Play, so the
// handler that asked for the cue ends where it stands.
class ECuePlayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Chooses Qt Multimedia's gstreamer backend: the ffmpeg one of Qt 6.4 crashes on a machine without an
// audio device, while gstreamer falls back to a silent sink. Call before the application object exists.
void SelectMediaBackend();

class TCuePlayer : public QObject {
    Q_OBJECT
public:
    explicit TCuePlayer(QObject *parent = nullptr);
    ~TCuePlayer() override;

    // Opens the cue files that exist, without playing them, so that no draw waits for an opening.
    void Preload(const QStringList &paths);
    // Silences whatever sounds (that does not count as its natural end), checks the file and plays it
    // from the start without waiting. Raises ECuePlayError, with no cue open afterwards, when the file
    // is missing, unreadable, empty or not MP3.
    void Play(const QString &path);
    // Silences the open cue; nothing happens when none is open.
    void Stop();

    // Whether a cue is meant to sound: from a successful Play until Stop, its end or its failure.
    bool IsPlaying() const;
    QString Source() const;    // the path given to the last successful Play; empty when none is open
    QString LastError() const; // the player's last asynchronous error text
    // The thread the players live in (tests hold it up to show that nothing here waits for it).
    QThread *PlayerThread() const { return FThread; }

Q_SIGNALS:
    // A play reached the end of its file; never sent for a play that was stopped or replaced.
    void endedNaturally();

private:
    friend class TCueWorker;
    // Reports of the players' thread, delivered in this one; those of an earlier play are dropped.
    void CueEnded(quint64 playId);
    void CueFailed(const QString &text, quint64 playId);

    QThread *FThread;
    TCueWorker *FWorker;
    QString FSource;
    bool FPlaying = false;
    QString FLastError;
    // Counts plays and stops; a report that belongs to an earlier play is dropped.
    quint64 FPlayId = 0;
};
