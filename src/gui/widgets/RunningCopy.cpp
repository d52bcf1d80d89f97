#include "gui/widgets/RunningCopy.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace {

const QByteArray ComeForward = QByteArrayLiteral("come-forward\n");
const QByteArray Answer = QByteArrayLiteral("ok\n");

} // namespace

TRunningCopy::TRunningCopy(const QString &programDir, QObject *parent) : QObject(parent), FProgramDir(programDir) {}

TRunningCopy::~TRunningCopy() = default;

QString TRunningCopy::ServerName(const QString &programDir)
{
    // The folder as the bytes it is, so two spellings of one folder never give two names for it.
    const QByteArray folder = QDir(programDir).canonicalPath().toUtf8();
    const QByteArray hash = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("luckydraw-") + QString::fromLatin1(hash);
}

TRunningCopy::TClaim TRunningCopy::Claim()
{
    const QString data = QDir(FProgramDir).filePath(QStringLiteral("Data"));
    if (!QDir().mkpath(data))
        return ClaimWithoutLock();
    FLock = std::make_unique<QLockFile>(QDir(data).filePath(QStringLiteral("luckydraw.lock")));
    // Stale only when its process is gone: a copy that runs for days still holds it.
    FLock->setStaleLockTime(0);
    if (FLock->tryLock(0)) {
        Listen();
        return TClaim::First;
    }
    const QLockFile::LockError error = FLock->error();
    FLock.reset();
    return error == QLockFile::LockFailedError ? TClaim::Second : ClaimWithoutLock();
}

TRunningCopy::TClaim TRunningCopy::ClaimWithoutLock()
{
    // No lock file here (a read-only folder): the socket alone tells. A copy that answers runs already;
    // otherwise this one listens, so that a later start finds it. Two starts at the same instant may both
    // run: nothing better can be done without a file.
    QLocalSocket socket;
    socket.connectToServer(ServerName(FProgramDir));
    if (socket.waitForConnected(500))
        return TClaim::Second;
    Listen();
    return TClaim::Unguarded;
}

void TRunningCopy::Listen()
{
    const QString name = ServerName(FProgramDir);
    // The lock is ours, so a socket of that name was left by a copy that was killed.
    QLocalServer::removeServer(name);
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer->listen(name))
        return; // the program runs; a second start then only ends
    connect(FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = FServer->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == ComeForward) {
                    socket->write(Answer);
                    socket->flush();
                    Q_EMIT comeForwardRequested();
                }
                socket->disconnectFromServer();
            });
        }
    });
}

bool TRunningCopy::AskToComeForward(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The running copy may still be starting and not listen yet: try again until the deadline.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(ServerName(FProgramDir));
        if (socket.waitForConnected(qMax<qint64>(1, deadline.remainingTime()))) {
            socket.write(ComeForward);
            if (socket.waitForBytesWritten(qMax<qint64>(1, deadline.remainingTime())) &&
                socket.waitForReadyRead(qMax<qint64>(1, deadline.remainingTime())))
                return socket.readLine() == Answer;
            return false;
        }
        QThread::msleep(50);
    }
    return false;
}
