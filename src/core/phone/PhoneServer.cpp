#include "core/phone/PhoneServer.h"

#include "core/data/SqliteHelper.h"
#include "core/phone/PhoneLive.h"
#include "core/phone/PhoneRemote.h"
#include "core/phone/SignIn.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtHttpServer/QAbstractHttpServer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>

#include <algorithm>
#include <optional>

namespace {

using TStatus = QHttpServerResponder::StatusCode;

const QByteArray DeviceCookie = QByteArrayLiteral("lucky_device");
const char *const BytesSeen = "luckyBytesSeen";
const char *const LastActive = "luckyLastActive";

const QString TooLargeText = QStringLiteral("请求内容太大");
const QString BadRequestText = QStringLiteral("请求格式不对");
const QString NotFoundText = QStringLiteral("没有这个页面");
const QString TryLaterText = QStringLiteral("请稍后再试");
const QString TooFastText = QStringLiteral("请求太频繁，请稍后再试");

QByteArray JsonBody(bool ok, const QString &message, bool needWorkId = false)
{
    QJsonObject body{{QStringLiteral("ok"), ok}, {QStringLiteral("message"), message}};
    if (needWorkId)
        body.insert(QStringLiteral("needWorkId"), true);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Accepts connections with limits of their own before the HTTP server reads them: a cap on connections
// open at once, an idle timeout, a deadline for a whole request, and a cap on the bytes of one request (a
// body announced or sent beyond it never fills the memory: the rest is dropped and the connection answered
// 413 and closed).
class TGuardedTcpServer : public QTcpServer {
public:
    TGuardedTcpServer(const TPhoneLimits &limits, QObject *parent) : QTcpServer(parent), FLimits(limits)
    {
        FClock.start();
    }

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        // Idle connections held open must not lock the others out: the longest idle one makes room.
        if (FOpen.size() >= FLimits.maxConnections && !CloseLongestIdle()) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        FOpen.insert(socket);
        connect(socket, &QObject::destroyed, this, [this, socket] { FOpen.remove(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        Touch(socket);
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->setInterval(FLimits.idleTimeoutMs);
        connect(idle, &QTimer::timeout, socket, &QTcpSocket::abort);
        idle->start();
        // From a request's first byte to its answer: a phone sending a byte now and then is cut all the same.
        auto *deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        deadline->setInterval(FLimits.requestDeadlineMs);
        connect(deadline, &QTimer::timeout, socket, &QTcpSocket::abort);
        // Connected before the HTTP server's own reader, so it sees each piece before that one reads it.
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, idle, deadline] {
            idle->start();
            Touch(socket);
            const qint64 before = socket->property(BytesSeen).toLongLong();
            if (before == 0)
                deadline->start();
            const qint64 seen = before + socket->bytesAvailable();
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
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, idle, deadline] {
            idle->start();
            deadline->stop();
            Touch(socket);
            socket->setProperty(BytesSeen, 0);
        });
        addPendingConnection(socket);
    }

private:
    void Touch(QTcpSocket *socket) { socket->setProperty(LastActive, FClock.elapsed()); }

    // Closes the connection idle the longest (no request begun on it); false when every one is busy.
    bool CloseLongestIdle()
    {
        QTcpSocket *oldest = nullptr;
        qint64 oldestAt = 0;
        for (QTcpSocket *socket : std::as_const(FOpen)) {
            if (socket->property(BytesSeen).toLongLong() != 0 || socket->state() != QAbstractSocket::ConnectedState)
                continue;
            const qint64 at = socket->property(LastActive).toLongLong();
            if (!oldest || at < oldestAt) {
                oldest = socket;
                oldestAt = at;
            }
        }
        if (!oldest)
            return false;
        FOpen.remove(oldest);
        oldest->abort();
        return true;
    }

    TPhoneLimits FLimits;
    QElapsedTimer FClock;
    QSet<QTcpSocket *> FOpen;
};

// Sign-ins one address may send: a bucket of `burst` tokens filled at `perSecond`.
class TAddressBuckets {
public:
    TAddressBuckets(int burst, int perSecond) : FBurst(burst), FPerSecond(perSecond) { FClock.start(); }

    bool Take(const QHostAddress &address)
    {
        const double now = FClock.elapsed() / 1000.0;
        if (FBuckets.size() > MaxAddresses)
            Forget(now);
        const QString key = address.toString();
        auto found = FBuckets.find(key);
        if (found == FBuckets.end())
            found = FBuckets.insert(key, TBucket{double(FBurst), now});
        TBucket &bucket = *found;
        bucket.tokens = std::min<double>(FBurst, bucket.tokens + (now - bucket.at) * FPerSecond);
        bucket.at = now;
        if (bucket.tokens < 1)
            return false;
        bucket.tokens -= 1;
        return true;
    }

private:
    struct TBucket {
        double tokens;
        double at;
    };
    // So many addresses kept at most: a full bucket is the same as none, so those are dropped first.
    static constexpr qsizetype MaxAddresses = 10'000;
    void Forget(double now)
    {
        FBuckets.removeIf(
            [&](const auto &entry) { return entry.value().tokens + (now - entry.value().at) * FPerSecond >= FBurst; });
        if (FBuckets.size() > MaxAddresses)
            FBuckets.clear();
    }

    int FBurst;
    int FPerSecond;
    QElapsedTimer FClock;
    QHash<QString, TBucket> FBuckets;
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

    TPhoneHttp(const QString &dbPath, const TPhoneLimits &limits, std::shared_ptr<std::atomic<bool>> openJoin,
               TOnSignIn onSignIn)
        : FDbPath(dbPath), FLimits(limits), FOpenJoin(std::move(openJoin)), FOnSignIn(std::move(onSignIn)),
          FPage(PhonePage()), FBuckets(limits.signInBurst, limits.signInPerSecond)
    {
    }

    // Listens; an empty text, or why not (for the operator).
    QString Listen(const QString &addressText, quint16 port, quint16 *bound)
    {
        QHostAddress address(QHostAddress::Any);
        if (!addressText.isEmpty() && !address.setAddress(addressText))
            return QStringLiteral("手机签到没有开启：监听地址 %1 不是本机的地址，请在系统设置中改正。")
                .arg(addressText);
        auto *tcp = new TGuardedTcpServer(FLimits, this);
        // A hall of phones connecting at once overflows the system's usual queue of 50 waiting
        // connections; the ones dropped would wait seconds for their retry.
        tcp->setListenBacklogSize(1024);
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

    // A sign-in that waits for the database, with the connection its answer goes to.
    struct TPending {
        QPointer<QTcpSocket> socket;
        QString name;
        QString workId;
        QString device;
        QByteArray cookie;
    };

    // Checks a sign-in and puts it in the queue; a flood hears at once that it should try again later.
    void SignIn(const QHttpServerRequest &request, QTcpSocket *socket)
    {
        const QByteArray body = request.body();
        if (body.size() > MaxPhoneBodyBytes)
            return Json(request, socket, TStatus::PayloadTooLarge, JsonBody(false, TooLargeText));
        if (!FBuckets.Take(request.remoteAddress()))
            return Json(request, socket, TStatus::TooManyRequests, JsonBody(false, TooFastText));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        const QJsonObject fields = doc.object();
        const QJsonValue name = fields.value(QStringLiteral("name")), workId = fields.value(QStringLiteral("workId"));
        if (error.error != QJsonParseError::NoError || !doc.isObject() || !name.isString() ||
            !(workId.isUndefined() || workId.isNull() || workId.isString() || workId.isDouble()))
            return Json(request, socket, TStatus::BadRequest, JsonBody(false, BadRequestText));
        if (FQueue.size() >= size_t(FLimits.signInQueue))
            return Json(request, socket, TStatus::ServiceUnavailable, JsonBody(false, TryLaterText));
        const QString work = workId.isDouble() ? QString::number(workId.toDouble(), 'f', 0) : workId.toString();

        TPending pending{socket, name.toString(), work, DeviceOf(request), QByteArray()};
        if (pending.device.isEmpty()) {
            pending.device = NewDeviceToken();
            pending.cookie =
                DeviceCookie + '=' + pending.device.toLatin1() + "; Path=/; Max-Age=2592000; HttpOnly; SameSite=Strict";
        }
        FQueue.push_back(std::move(pending));
        if (FQueue.size() == 1)
            QMetaObject::invokeMethod(
                this, [this] { SignInNext(); }, Qt::QueuedConnection);
    }

    // The sign-ins waiting, all in one write, then a turn of the thread's messages: requests arriving
    // meanwhile are read (and refused while the queue is full) instead of waiting behind the database.
    void SignInNext()
    {
        std::vector<TPending> batch;
        std::vector<TSignInRequest> requests;
        for (TPending &pending : FQueue) {
            // The phone gave up (or was cut): nobody hears the answer, so nothing is written.
            if (!pending.socket || pending.socket->state() != QAbstractSocket::ConnectedState)
                continue;
            requests.push_back({pending.name, pending.workId, pending.device});
            batch.push_back(std::move(pending));
        }
        FQueue.clear();
        if (batch.empty())
            return;
        std::vector<TSignInAnswer> answers;
        try {
            if (!FStore)
                FStore.emplace(FDbPath);
            answers = FStore->SignInMany(requests, FOpenJoin->load());
        } catch (const ESQLiteException &) {
            // A database that cannot be opened or is locked for long: the phones try again later.
            FStore.reset();
            for (const TPending &pending : batch)
                Answer(pending, 503, JsonBody(false, TryLaterText));
            return;
        }
        bool anySignedIn = false;
        for (size_t i = 0; i < batch.size(); ++i) {
            const TSignInAnswer &answer = answers[i];
            if (answer.kind == TSignInAnswer::BadName)
                Answer(batch[i], 400, JsonBody(false, answer.message()));
            else
                Answer(batch[i], 200,
                       JsonBody(answer.ok(), answer.message(), answer.kind == TSignInAnswer::NeedWorkId));
            anySignedIn = anySignedIn || answer.kind == TSignInAnswer::SignedIn;
        }
        // The phones first; counting everyone for the draw screen comes after.
        if (!anySignedIn || !FOnSignIn)
            return;
        try {
            const TSignInCounts counts = FStore->Counts();
            for (const TSignInAnswer &answer : answers)
                if (answer.kind == TSignInAnswer::SignedIn)
                    FOnSignIn({answer, counts});
        } catch (const ESQLiteException &) {
            // The sign-ins stand; the draw screen hears of them with the next ones.
        }
    }

    // The answer to a sign-in from the queue, written on its connection, which then closes: a later
    // request on it must not be answered before this one.
    static void Answer(const TPending &pending, int status, const QByteArray &body)
    {
        const char *reason = status == 200 ? "OK" : status == 400 ? "Bad Request" : "Service Unavailable";
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                          "\r\nContent-Type: application/json; charset=utf-8\r\nCache-Control: no-store\r\n"
                          "X-Content-Type-Options: nosniff\r\nConnection: close\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n";
        if (!pending.cookie.isEmpty())
            head += "Set-Cookie: " + pending.cookie + "\r\n";
        pending.socket->write(head + "\r\n" + body);
        pending.socket->disconnectFromHost();
    }

    QString FDbPath;
    TPhoneLimits FLimits;
    std::shared_ptr<std::atomic<bool>> FOpenJoin;
    TOnSignIn FOnSignIn;
    QByteArray FPage;
    std::optional<TSignInStore> FStore;
    TPhoneLive *FLive = nullptr;
    TAddressBuckets FBuckets;
    std::vector<TPending> FQueue;
};

// The server's thread: the HTTP side and its database connection are made, used and ended in it.
class TPhoneThread : public QThread {
public:
    TPhoneThread(TPhoneServer *owner, QString address, quint16 port, QString dbPath, const TPhoneLimits &limits,
                 std::shared_ptr<std::atomic<bool>> openJoin, std::shared_ptr<TPhoneShared> shared, QString code)
        : FOwner(owner), FAddress(std::move(address)), FPort(port), FDbPath(std::move(dbPath)), FLimits(limits),
          FOpenJoin(std::move(openJoin)), FShared(std::move(shared)), FCode(std::move(code))
    {
    }

protected:
    void run() override
    {
        TPhoneServer *owner = FOwner;
        TPhoneHttp http(FDbPath, FLimits, FOpenJoin, [owner](const TPhoneHttp::TSignInEvent &e) {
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
    TPhoneLimits FLimits;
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
    FThread = std::make_unique<TPhoneThread>(this, address, port, dbPath, FLimits, FOpenJoin, FShared, FRemoteCode);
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
