/*
 * Serves the results pages, the results API, and the remote's login and Space requests on the
 * server's thread. Watch polls the database's data version every ResultsWatchMs, and Refresh
 * rereads the results on this object's own connection. Refresh caches them in FResults and pushes
 * any change to each results socket, which Ping drops once it has gone silent. A Space parks its
 * responder in FPending under a fresh id and hands the id to FOnSpace. Answer, or the deadline
 * timer if it fires first, later takes that entry out and replies. FShared's fields are read and
 * written only under its mutex.
 */
#include "core/phone/PhoneLive.h"

#include "core/data/SqliteEngine.h"
#include "core/data/SqliteHelper.h"
#include "core/phone/PhoneResults.h"
#include "core/phone/PhoneServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>

namespace {

using TStatus = QHttpServerResponder::StatusCode;

const QString BadRequestText = QStringLiteral("请求格式不对");
const QString TooLargeText = QStringLiteral("请求内容太大");
const QString BusyText = QStringLiteral("抽奖电脑正忙，请稍后再试");

// The body of every failed JSON request: {"ok":false,"message":…} in compact form.
QByteArray ErrorBody(const QString &message)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("message"), message}})
        .toJson(QJsonDocument::Compact);
}

// Each JSON reply goes through here, so none is cached or content-sniffed.
void Reply(QHttpServerResponder &responder, TStatus status, const QByteArray &body)
{
    responder.write(body,
                    {{"Content-Type", "application/json; charset=utf-8"},
                     {"Cache-Control", "no-store"},
                     {"X-Content-Type-Options", "nosniff"}},
                    status);
}

// Reads a page from the Qt resources. An empty array means it could not be opened, and Handle then
// returns false so the request is not taken as ours.
QByteArray Page(const char *resource)
{
    QFile page(QString::fromLatin1(resource));
    return page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
}

// One address per person: an IPv4 peer seen through an IPv6 socket counts as its IPv4 address.
QString PeerOf(const QHttpServerRequest &request)
{
    const QHostAddress peer = request.remoteAddress();
    bool v4 = false;
    const quint32 ip4 = peer.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip4).toString() : peer.toString();
}

qint64 SteadyMs()
{
    // Started on the first call and monotonic, so lockouts and ping ages do not jump when the wall
    // clock is set. Values count from that first call.
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

} // namespace

// A Space awaiting the draw screen's answer. The QPointer turns null if the connection is deleted
// meanwhile. The deadline timer belongs to the entry, so destroying the entry stops it.
struct TPhoneLive::TPending {
    TPending(QHttpServerResponder &&r, QTcpSocket *s) : responder(std::move(r)), socket(s) {}
    QHttpServerResponder responder;
    QPointer<QTcpSocket> socket;
    QTimer deadline;
};

TPhoneLive::TPhoneLive(QString dbPath, std::shared_ptr<TPhoneShared> shared, QString code,
                       std::function<void(quint64)> onSpace)
    : FDbPath(std::move(dbPath)), FShared(std::move(shared)), FGate(std::move(code)), FOnSpace(std::move(onSpace))
{
    FWatch = new QTimer(this);
    FWatch->setInterval(ResultsWatchMs);
    connect(FWatch, &QTimer::timeout, this, [this] { Watch(); });
    FWatch->start();
    FPing = new QTimer(this);
    FPing->setInterval(ResultsPingMs);
    connect(FPing, &QTimer::timeout, this, [this] { Ping(); });
    FPing->start();
    // Published last, once the timers run, so the other thread sees a fully built object.
    QMutexLocker lock(&FShared->mutex);
    FShared->live = this;
}

TPhoneLive::~TPhoneLive()
{
    {
        // Nothing is posted to this object from now on.
        QMutexLocker lock(&FShared->mutex);
        FShared->live = nullptr;
        FShared->socketPort = 0;
    }
    // FClients owns its sockets; those Ping or a disconnect already removed were handed to
    // deleteLater there.
    for (auto &[socket, seen] : FClients)
        delete socket;
    if (FDb)
        sqlite3_close(FDb);
}

bool TPhoneLive::ListenSockets(const QHostAddress &address, quint16 port)
{
    FSockets = new QWebSocketServer(QStringLiteral("luckydraw"), QWebSocketServer::NonSecureMode, this);
    // Bounds how long a connection may sit without finishing its handshake.
    FSockets->setHandshakeTimeout(std::chrono::milliseconds(5000));
    if (!FSockets->listen(address, port)) {
        delete FSockets;
        FSockets = nullptr;
        return false;
    }
    connect(FSockets, &QWebSocketServer::newConnection, this, [this] { NewSocket(); });
    QMutexLocker lock(&FShared->mutex);
    // serverPort() gives the real port even when `port` was 0. /api/results hands it to the page.
    FShared->socketPort = FSockets->serverPort();
    return true;
}

bool TPhoneLive::Handle(const QHttpServerRequest &request, QTcpSocket *socket,
                        const std::function<QHttpServerResponder()> &respond)
{
    const QString path = request.url().path(QUrl::FullyEncoded);
    const bool get = request.method() == QHttpServerRequest::Method::Get;
    const bool post = request.method() == QHttpServerRequest::Method::Post;
    if (get && (path == QLatin1String("/results") || path == QLatin1String("/remote"))) {
        const QByteArray page =
            Page(path == QLatin1String("/results") ? ":/phone/results.html" : ":/phone/remote.html");
        // A missing page falls through to whatever else handles the request.
        if (page.isEmpty())
            return false;
        respond().write(page,
                        {{"Content-Type", "text/html; charset=utf-8"},
                         {"Cache-Control", "no-store"},
                         {"X-Content-Type-Options", "nosniff"},
                         {"Referrer-Policy", "no-referrer"},
                         {"Content-Security-Policy", "default-src 'none'; script-src 'unsafe-inline'; style-src "
                                                     "'unsafe-inline'; connect-src 'self' ws:; img-src 'self' data:"}},
                        TStatus::Ok);
        return true;
    }
    if (get && path == QLatin1String("/api/results")) {
        QHttpServerResponder responder = respond();
        const QByteArray results = Results();
        // Empty means the database could not be read (see Refresh), so the phone is told to retry.
        if (results.isEmpty()) {
            Reply(responder, TStatus::ServiceUnavailable, ErrorBody(BusyText));
            return true;
        }
        quint16 port;
        {
            QMutexLocker lock(&FShared->mutex);
            port = FShared->socketPort;
        }
        // Where the page's socket connects, beside the results themselves.
        Reply(responder, TStatus::Ok, results.chopped(1) + ",\"socket\":" + QByteArray::number(port) + '}');
        return true;
    }
    if (post && path == QLatin1String("/api/remote/login")) {
        Login(request, respond());
        return true;
    }
    if (post && path == QLatin1String("/api/remote/space")) {
        Space(request, socket, respond());
        return true;
    }
    return false;
}

void TPhoneLive::Login(const QHttpServerRequest &request, QHttpServerResponder responder)
{
    // Checked before parsing, so an oversized body is never parsed.
    if (request.body().size() > MaxPhoneBodyBytes)
        return Reply(responder, TStatus::PayloadTooLarge, ErrorBody(TooLargeText));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body(), &error);
    const QJsonValue code = doc.object().value(QStringLiteral("code"));
    // An unparsable body yields an empty object, so the value lookup above is harmless before this
    // check.
    if (error.error != QJsonParseError::NoError || !doc.isObject() || !code.isString())
        return Reply(responder, TStatus::BadRequest, ErrorBody(BadRequestText));
    const TRemoteGate::TLogin login = FGate.Login(PeerOf(request), code.toString(), SteadyMs());
    switch (login.verdict) {
    case TRemoteGate::Accepted:
        return Reply(responder, TStatus::Ok,
                     QJsonDocument(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("token"), login.token}})
                         .toJson(QJsonDocument::Compact));
    case TRemoteGate::LockedOut: return Reply(responder, TStatus::TooManyRequests, ErrorBody(RemoteLockedOutText));
    // Wrong leaves the switch and gets the 401 below.
    case TRemoteGate::Wrong: break;
    }
    Reply(responder, TStatus::Unauthorized, ErrorBody(RemoteWrongCodeText));
}

void TPhoneLive::Space(const QHttpServerRequest &request, QTcpSocket *socket, QHttpServerResponder responder)
{
    if (request.body().size() > MaxPhoneBodyBytes)
        return Reply(responder, TStatus::PayloadTooLarge, ErrorBody(TooLargeText));
    // The token is checked first, so an unauthorised request creates no pending entry.
    if (!FGate.Admits(request.value(QByteArrayLiteral("Authorization"))))
        return Reply(responder, TStatus::Unauthorized, ErrorBody(RemoteNeedLoginText));
    // Ids start at 1 and only grow, so a late Answer cannot match a newer request.
    const quint64 id = FNextRequest++;
    auto pending = std::make_unique<TPending>(std::move(responder), socket);
    pending->deadline.setSingleShot(true);
    // A box the Space opened on the draw screen holds its answer: the phone hears so instead of waiting.
    connect(&pending->deadline, &QTimer::timeout, this,
            [this, id] { Answer(id, int(TStatus::ServiceUnavailable), ErrorBody(BusyText)); });
    pending->deadline.start(RemoteAnswerTimeoutMs);
    // Stored before FOnSpace runs, so an answer to this id always finds the entry.
    FPending.emplace(id, std::move(pending));
    if (FOnSpace)
        FOnSpace(id);
}

void TPhoneLive::Answer(quint64 request, int status, const QByteArray &body)
{
    const auto it = FPending.find(request);
    if (it == FPending.end())
        return; // answered already (it took too long) or never asked
    // Moved out and erased before replying. The second of Answer and the deadline for one id finds
    // nothing, so each request is answered at most once. Leaving scope destroys the entry and its
    // timer.
    std::unique_ptr<TPending> pending = std::move(it->second);
    FPending.erase(it);
    // A phone that has already hung up gets nothing written.
    if (pending->socket && pending->socket->state() == QAbstractSocket::ConnectedState)
        Reply(pending->responder, TStatus(status), body);
}

QByteArray TPhoneLive::Results()
{
    // The first caller triggers the first read. After a failed read the cache stays as it was,
    // possibly empty.
    if (FResults.isEmpty())
        Refresh();
    return FResults;
}

void TPhoneLive::Refresh()
{
    QString state;
    {
        QMutexLocker lock(&FShared->mutex);
        state = FShared->state;
    }
    try {
        // Opened lazily, and opened anew after a failure closed it.
        if (!FDb)
            FDb = OpenKeyed(FDbPath, true);
        const QByteArray now = ResultsJson(state, ReadPrizeResults(FDb));
        // Unchanged results push nothing, so the 500 ms watch stays quiet between commits.
        if (now == FResults)
            return;
        FResults = now;
    } catch (const ESQLiteException &) {
        // Locked for long or unreadable just now: the next look tries again with a new connection.
        if (FDb)
            sqlite3_close(FDb);
        FDb = nullptr;
        return;
    }
    // Converted once and sent whole to every connected page.
    const QString message = QString::fromUtf8(FResults);
    for (auto &[socket, seen] : FClients)
        socket->sendTextMessage(message);
}

void TPhoneLive::Watch()
{
    // Someone else's commit (the list window, another program) shows in the connection's data version.
    if (!FDb)
        return Refresh();
    sqlite3_stmt *stmt = nullptr;
    qint64 version = FDataVersion;
    if (sqlite3_prepare_v2(FDb, "pragma data_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    if (version != FDataVersion) {
        FDataVersion = version;
        Refresh();
    }
}

void TPhoneLive::NewSocket()
{
    while (FSockets->hasPendingConnections()) {
        QWebSocket *socket = FSockets->nextPendingConnection();
        // Over the limit, the connection is closed at once and that page falls back to polling.
        if (int(FClients.size()) >= MaxResultsSockets) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The page only listens: whatever it sends is small, and larger frames end the socket.
        socket->setMaxAllowedIncomingFrameSize(1024);
        socket->setMaxAllowedIncomingMessageSize(1024);
        // Counts as an answer, so a new socket is not dropped before its first ping.
        FClients[socket] = SteadyMs();
        auto seen = [this, socket] {
            if (const auto it = FClients.find(socket); it != FClients.end())
                it->second = SteadyMs();
        };
        connect(socket, &QWebSocket::pong, this, seen);
        connect(socket, &QWebSocket::textMessageReceived, this, seen);
        // Deleted only if still listed. Ping erases a socket before aborting it, so the disconnect
        // this may trigger finds nothing and the socket is not deleted twice.
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            if (FClients.erase(socket))
                socket->deleteLater();
        });
        // A new page gets the current results at once instead of waiting for the next change.
        const QByteArray results = Results();
        if (!results.isEmpty())
            socket->sendTextMessage(QString::fromUtf8(results));
    }
}

void TPhoneLive::Ping()
{
    const qint64 now = SteadyMs();
    for (auto it = FClients.begin(); it != FClients.end();) {
        // At 15,000 ms per ping, 45,000 ms without a pong or a message drops the socket. Each live
        // socket is pinged once per interval.
        if (now - it->second > 3 * ResultsPingMs) {
            QWebSocket *gone = it->first;
            it = FClients.erase(it);
            gone->abort();
            gone->deleteLater();
            continue;
        }
        it->first->ping();
        ++it;
    }
}
