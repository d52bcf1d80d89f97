#include "core/phone/PhoneServer.h"

#include "core/data/SqliteHelper.h"
#include "core/phone/PhoneLive.h"
#include "core/phone/PhoneRemote.h"
#include "core/phone/SignIn.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtHttpServer/QAbstractHttpServer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>

#include <optional>

namespace {

using TStatus = QHttpServerResponder::StatusCode;

const QByteArray DeviceCookie = QByteArrayLiteral("lucky_device");
const char *const BytesSeen = "luckyBytesSeen";

const QString TooLargeText = QStringLiteral("请求内容太大");
const QString BadRequestText = QStringLiteral("请求格式不对");
const QString NotFoundText = QStringLiteral("没有这个页面");
const QString TryLaterText = QStringLiteral("请稍后再试");

QByteArray JsonBody(bool ok, const QString &message, bool needWorkId = false)
{
    QJsonObject body{{QStringLiteral("ok"), ok}, {QStringLiteral("message"), message}};
    if (needWorkId)
        body.insert(QStringLiteral("needWorkId"), true);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Accepts connections with limits of their own before the HTTP server reads them: a cap on connections
// open at once, an idle timeout, and a cap on the bytes of one request (a body announced or sent beyond
// it never fills the memory: the rest is dropped and the connection answered 413 and closed).
class TGuardedTcpServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        if (FOpen >= MaxPhoneConnections) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        ++FOpen;
        connect(socket, &QObject::destroyed, this, [this] { --FOpen; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->setInterval(PhoneIdleTimeoutMs);
        connect(idle, &QTimer::timeout, socket, &QTcpSocket::abort);
        idle->start();
        // Connected before the HTTP server's own reader, so it sees each piece before that one reads it.
        connect(socket, &QTcpSocket::readyRead, socket, [socket, idle] {
            idle->start();
            const qint64 seen = socket->property(BytesSeen).toLongLong() + socket->bytesAvailable();
            socket->setProperty(BytesSeen, seen);
            if (seen <= MaxPhoneRequestBytes)
                return;
            socket->readAll();
            if (socket->state() == QAbstractSocket::ConnectedState && !socket->property("luckyRefused").toBool()) {
                socket->setProperty("luckyRefused", true);
                const QByteArray body = JsonBody(false, TooLargeText);
                socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json; charset=utf-8\r\n"
                              "Connection: close\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\n\r\n" + body);
                socket->disconnectFromHost();
            }
        });
        // An answer went out: the next request counts from nothing.
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket, idle] {
            idle->start();
            socket->setProperty(BytesSeen, 0);
        });
        addPendingConnection(socket);
    }

private:
    int FOpen = 0;
};

// The machine's first IPv4 address on a network that is up; loopback when there is none.
QHostAddress FirstNetworkAddress()
{
    for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces()) {
        const auto flags = nic.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : nic.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip();
    }
    return QHostAddress(QHostAddress::LocalHost);
}

QByteArray PhonePage()
{
    QFile page(QStringLiteral(":/phone/index.html"));
    return page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
}

} // namespace

// The HTTP side, living in the server's thread: two paths of ours and 404 for everything else.
class TPhoneHttp : public QAbstractHttpServer {
public:
    struct TSignInEvent {
        TSignInAnswer answer;
        TSignInCounts counts;
    };
    using TOnSignIn = std::function<void(const TSignInEvent &)>;

    TPhoneHttp(const QString &dbPath, std::shared_ptr<std::atomic<bool>> openJoin, TOnSignIn onSignIn)
        : FDbPath(dbPath), FOpenJoin(std::move(openJoin)), FOnSignIn(std::move(onSignIn)), FPage(PhonePage())
    {
    }

    // Listens; an empty text, or why not (for the operator).
    QString Listen(const QString &addressText, quint16 port, quint16 *bound)
    {
        QHostAddress address(QHostAddress::Any);
        if (!addressText.isEmpty() && !address.setAddress(addressText))
            return QStringLiteral("手机签到没有开启：监听地址 %1 不是本机的地址，请在系统设置中改正。")
                .arg(addressText);
        auto *tcp = new TGuardedTcpServer(this);
        if (!tcp->listen(address, port)) {
            const bool taken = tcp->serverError() == QAbstractSocket::AddressInUseError;
            delete tcp;
            if (taken)
                return QStringLiteral("手机签到没有开启：端口 %1 已被别的程序占用，请在系统设置中换一个端口。")
                    .arg(port);
            return QStringLiteral("手机签到没有开启：监听地址 %1 不是本机的地址，请在系统设置中改正。")
                .arg(addressText.isEmpty() ? QStringLiteral("（全部）") : addressText);
        }
        *bound = tcp->serverPort();
        bind(tcp);
        return QString();
    }

    // The results page and the remote control, answered before our other paths.
    void SetLive(TPhoneLive *live) { FLive = live; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        if (FLive && FLive->Handle(request, socket, [&] { return makeResponder(request, socket); }))
            return true;
        const QString path = request.url().path(QUrl::FullyEncoded);
        const auto method = request.method();
        if (path == QLatin1String("/") && method == QHttpServerRequest::Method::Get && !FPage.isEmpty()) {
            makeResponder(request, socket)
                .write(FPage,
                       {{"Content-Type", "text/html; charset=utf-8"},
                        {"Cache-Control", "no-store"},
                        {"X-Content-Type-Options", "nosniff"},
                        {"Referrer-Policy", "no-referrer"},
                        {"Content-Security-Policy", "default-src 'none'; script-src 'unsafe-inline'; style-src "
                                                    "'unsafe-inline'; connect-src 'self'; img-src 'self' data:"}},
                       TStatus::Ok);
            return true;
        }
        if (path == QLatin1String("/api/signin") && method == QHttpServerRequest::Method::Post) {
            SignIn(request, socket);
            return true;
        }
        return false;
    }

    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        Json(request, socket, TStatus::NotFound, JsonBody(false, NotFoundText));
    }

private:
    static void Json(const QHttpServerRequest &request, QTcpSocket *socket, TStatus status, const QByteArray &body,
                     const QByteArray &cookie = QByteArray())
    {
        auto responder = makeResponder(request, socket);
        if (cookie.isEmpty())
            responder.write(body,
                            {{"Content-Type", "application/json; charset=utf-8"},
                             {"Cache-Control", "no-store"},
                             {"X-Content-Type-Options", "nosniff"}},
                            status);
        else
            responder.write(body,
                            {{"Content-Type", "application/json; charset=utf-8"},
                             {"Cache-Control", "no-store"},
                             {"X-Content-Type-Options", "nosniff"},
                             {"Set-Cookie", cookie}},
                            status);
    }

    static QString DeviceOf(const QHttpServerRequest &request)
    {
        const QByteArray header = request.value(QByteArrayLiteral("Cookie"));
        for (const QByteArray &part : header.split(';')) {
            const QByteArray pair = part.trimmed();
            if (pair.startsWith(DeviceCookie + '=')) {
                const QString token = QString::fromLatin1(pair.mid(DeviceCookie.size() + 1));
                if (IsDeviceToken(token))
                    return token;
            }
        }
        return QString();
    }

    void SignIn(const QHttpServerRequest &request, QTcpSocket *socket)
    {
        const QByteArray body = request.body();
        if (body.size() > MaxPhoneBodyBytes)
            return Json(request, socket, TStatus::PayloadTooLarge, JsonBody(false, TooLargeText));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        const QJsonObject fields = doc.object();
        const QJsonValue name = fields.value(QStringLiteral("name")), workId = fields.value(QStringLiteral("workId"));
        if (error.error != QJsonParseError::NoError || !doc.isObject() || !name.isString() ||
            !(workId.isUndefined() || workId.isNull() || workId.isString() || workId.isDouble()))
            return Json(request, socket, TStatus::BadRequest, JsonBody(false, BadRequestText));
        const QString work = workId.isDouble() ? QString::number(workId.toDouble(), 'f', 0) : workId.toString();

        QString device = DeviceOf(request);
        QByteArray cookie;
        if (device.isEmpty()) {
            device = NewDeviceToken();
            cookie = DeviceCookie + '=' + device.toLatin1() + "; Path=/; Max-Age=2592000; HttpOnly; SameSite=Strict";
        }
        try {
            if (!FStore)
                FStore.emplace(FDbPath);
            const TSignInAnswer answer = FStore->SignIn(name.toString(), work, device, FOpenJoin->load());
            if (answer.kind == TSignInAnswer::BadName)
                return Json(request, socket, TStatus::BadRequest, JsonBody(false, answer.message()), cookie);
            if (answer.kind == TSignInAnswer::SignedIn && FOnSignIn)
                FOnSignIn({answer, FStore->Counts()});
            Json(request, socket, TStatus::Ok,
                 JsonBody(answer.ok(), answer.message(), answer.kind == TSignInAnswer::NeedWorkId), cookie);
        } catch (const ESQLiteException &) {
            // A database that cannot be opened or is locked for long: the phone tries again later.
            FStore.reset();
            Json(request, socket, TStatus::ServiceUnavailable, JsonBody(false, TryLaterText), cookie);
        }
    }

    QString FDbPath;
    std::shared_ptr<std::atomic<bool>> FOpenJoin;
    TOnSignIn FOnSignIn;
    QByteArray FPage;
    std::optional<TSignInStore> FStore;
    TPhoneLive *FLive = nullptr;
};

// The server's thread: the HTTP side and its database connection are made, used and ended in it.
class TPhoneThread : public QThread {
public:
    TPhoneThread(TPhoneServer *owner, QString address, quint16 port, QString dbPath,
                 std::shared_ptr<std::atomic<bool>> openJoin, std::shared_ptr<TPhoneShared> shared, QString code)
        : FOwner(owner), FAddress(std::move(address)), FPort(port), FDbPath(std::move(dbPath)),
          FOpenJoin(std::move(openJoin)), FShared(std::move(shared)), FCode(std::move(code))
    {
    }

protected:
    void run() override
    {
        TPhoneServer *owner = FOwner;
        TPhoneHttp http(FDbPath, FOpenJoin, [owner](const TPhoneHttp::TSignInEvent &e) {
            // Queued to the owner's thread: the draw screen hears of it between its own events.
            QMetaObject::invokeMethod(
                owner,
                [owner, e] {
                    Q_EMIT owner->signedIn(e.answer.nameId, e.answer.name, e.answer.joined, e.counts.signedIn,
                                           e.counts.participants);
                },
                Qt::QueuedConnection);
        });
        quint16 bound = 0;
        const QString why = http.Listen(FAddress, FPort, &bound);
        QMetaObject::invokeMethod(
            owner,
            [owner, why, bound] {
                if (why.isEmpty())
                    Q_EMIT owner->started(bound);
                else
                    Q_EMIT owner->failed(why);
            },
            Qt::QueuedConnection);
        if (!why.isEmpty())
            return;
        TPhoneLive live(FDbPath, FShared, FCode, [owner](quint64 request) {
            QMetaObject::invokeMethod(
                owner, [owner, request] { Q_EMIT owner->remoteSpace(request); }, Qt::QueuedConnection);
        });
        StartLive(live, bound);
        http.SetLive(&live);
        exec();
        http.SetLive(nullptr);
    }

private:
    // The results page's socket listens beside the pages, on the next port of the same address (any port
    // when that one is taken or the pages' port was the system's choice); without it the page polls.
    void StartLive(TPhoneLive &live, quint16 bound)
    {
        QHostAddress address(QHostAddress::Any);
        if (!FAddress.isEmpty())
            address.setAddress(FAddress);
        if (FPort == 0 || bound == 65535 || !live.ListenSockets(address, bound + 1))
            live.ListenSockets(address, 0);
    }

private:
    TPhoneServer *FOwner;
    QString FAddress;
    quint16 FPort;
    QString FDbPath;
    std::shared_ptr<std::atomic<bool>> FOpenJoin;
    std::shared_ptr<TPhoneShared> FShared;
    QString FCode;
};

TPhoneServer::TPhoneServer(QObject *parent)
    : QObject(parent), FOpenJoin(std::make_shared<std::atomic<bool>>(false)), FShared(std::make_shared<TPhoneShared>()),
      FRemoteCode(ProgramRemoteCode())
{
    connect(this, &TPhoneServer::started, this, [this](quint16 port) { FPort = port; });
}

TPhoneServer::~TPhoneServer()
{
    Stop();
}

void TPhoneServer::Start(const QString &address, quint16 port, const QString &dbPath)
{
    Stop();
    FAddress = address;
    FThread = std::make_unique<TPhoneThread>(this, address, port, dbPath, FOpenJoin, FShared, FRemoteCode);
    FThread->setObjectName(QStringLiteral("PhoneServer"));
    FThread->start();
}

void TPhoneServer::Stop()
{
    if (!FThread)
        return;
    FThread->quit();
    FThread->wait();
    FThread.reset();
    FPort = 0;
}

bool TPhoneServer::Running() const
{
    return FThread && FPort != 0;
}

QString TPhoneServer::PageUrl() const
{
    QHostAddress host;
    const bool own = !FAddress.isEmpty() && host.setAddress(FAddress) && host != QHostAddress::Any &&
                     host != QHostAddress::AnyIPv4 && host != QHostAddress::AnyIPv6;
    if (!own)
        host = FirstNetworkAddress();
    const QString text = host.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]").arg(host.toString())
                                                                          : host.toString();
    return QStringLiteral("http://%1:%2/").arg(text).arg(FPort);
}

void TPhoneServer::PublishState(const QString &state)
{
    QMutexLocker lock(&FShared->mutex);
    FShared->state = state;
    if (QObject *live = FShared->live)
        QMetaObject::invokeMethod(
            live, [live] { static_cast<TPhoneLive *>(live)->Refresh(); }, Qt::QueuedConnection);
}

void TPhoneServer::AnswerRemote(quint64 request, const QString &state, const QStringList &recorded)
{
    const QJsonObject body{{QStringLiteral("ok"), true},
                           {QStringLiteral("state"), state},
                           {QStringLiteral("recorded"), QJsonArray::fromStringList(recorded)}};
    PostToLive(request, 200, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void TPhoneServer::RefuseRemote(quint64 request, const QString &why)
{
    const QJsonObject body{{QStringLiteral("ok"), false}, {QStringLiteral("message"), why}};
    PostToLive(request, 503, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void TPhoneServer::PostToLive(quint64 request, int status, const QByteArray &body)
{
    // Under the mutex: the live side cannot end between the look and the post.
    QMutexLocker lock(&FShared->mutex);
    if (QObject *live = FShared->live)
        QMetaObject::invokeMethod(
            live, [live, request, status, body] { static_cast<TPhoneLive *>(live)->Answer(request, status, body); },
            Qt::QueuedConnection);
}

quint16 TPhoneServer::SocketPort() const
{
    QMutexLocker lock(&FShared->mutex);
    return FShared->socketPort;
}
