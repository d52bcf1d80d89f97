// The phone server over real HTTP on 127.0.0.1: the sign-in page and its interface, and the hostile
// requests a phone on an open network can send. Every request goes to 127.0.0.1 only and every wait is
// bounded.

#include "TestSupport.h"

#include "RawHttp.h"
#include "core/data/LuckyHelper.h"
#include "core/data/SqliteEngine.h"
#include "core/data/SqliteHelper.h"
#include "core/phone/PhoneServer.h"
#include "core/phone/SignIn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

using RawHttp::Parse;
using RawHttp::TReply;
using RawHttp::WaitFor;

// Requests sent at once, each on a connection of its own; the answers in the same order, each complete
// or whatever came within at most 10 seconds.
std::vector<TReply> SendAll(quint16 port, const std::vector<QByteArray> &raws)
{
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (size_t i = 0; i < raws.size(); ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    for (auto &socket : sockets)
        socket->waitForConnected(3000);
    for (size_t i = 0; i < raws.size(); ++i)
        sockets[i]->write(raws[i]);
    for (auto &socket : sockets)
        socket->flush();
    std::vector<QByteArray> data(raws.size());
    std::vector<TReply> replies(raws.size());
    std::vector<bool> done(raws.size(), false);
    QElapsedTimer clock;
    clock.start();
    while (std::count(done.begin(), done.end(), false) > 0 && clock.elapsed() < 10'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (size_t i = 0; i < raws.size(); ++i) {
            if (done[i])
                continue;
            sockets[i]->waitForReadyRead(0);
            data[i] += sockets[i]->readAll();
            bool whole = false;
            replies[i] = Parse(data[i], &whole);
            done[i] = whole || sockets[i]->state() == QAbstractSocket::UnconnectedState;
        }
    }
    return replies;
}

// One request as raw bytes, the connection closed by the server's answer or after at most 5 seconds.
TReply Send(quint16 port, const QByteArray &raw)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return {};
    socket.write(raw);
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    TReply reply;
    while (clock.elapsed() < 5000) {
        socket.waitForReadyRead(200);
        data += socket.readAll();
        bool whole = false;
        reply = Parse(data, &whole);
        if (whole)
            break;
        if (socket.state() != QAbstractSocket::ConnectedState && !socket.bytesAvailable())
            break;
    }
    return reply;
}

QByteArray Post(const QByteArray &body, const QByteArray &cookie = QByteArray())
{
    QByteArray raw = "POST /api/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                     "Connection: close\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n";
    if (!cookie.isEmpty())
        raw += "Cookie: " + cookie + "\r\n";
    return raw + "\r\n" + body;
}

QByteArray Get(const QByteArray &target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

class PhoneServer : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        Provision();
        for (const char *name : {"李四", "张三 1001", "张三 1002"})
            ASSERT_TRUE(InsertName(QString::fromUtf8(name)));
        FServer = std::make_unique<TPhoneServer>();
        QObject::connect(FServer.get(), &TPhoneServer::failed, [this](const QString &why) { FFailure = why; });
        QObject::connect(FServer.get(), &TPhoneServer::signedIn,
                         [this](qint64, const QString &name, bool, int n, int m) {
                             FSignedIn << name;
                             FCounts = SignedInCountText(n, m);
                         });
    }
    void TearDown() override
    {
        FServer.reset();
        ProgramFolderTest::TearDown();
    }
    // Started on 127.0.0.1 and a port the system chooses.
    quint16 Start()
    {
        FServer->Start("127.0.0.1", 0, DbPath());
        EXPECT_TRUE(WaitFor([this] { return FServer->Running() || !FFailure.isEmpty(); })) << FFailure.toStdString();
        return FServer->Port();
    }

    std::unique_ptr<TPhoneServer> FServer;
    QString FFailure;
    QStringList FSignedIn;
    QString FCounts;
};

TEST_F(PhoneServer, ThePageIsOursSelfContainedAndSmall)
{
    const quint16 port = Start();
    const TReply page = Send(port, Get("/"));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.head.contains("text/html; charset=utf-8"));
    EXPECT_LT(page.body.size(), 8 * 1024);
    for (const char *id : {"id=\"name\"", "id=\"workId\"", "id=\"signin\"", "id=\"message\""})
        EXPECT_TRUE(page.body.contains(id)) << id;
    // Nothing from the internet, and answers go into the page as text, never as markup.
    EXPECT_FALSE(page.body.contains("http://"));
    EXPECT_FALSE(page.body.contains("https://"));
    EXPECT_FALSE(page.body.contains("innerHTML"));
    EXPECT_TRUE(page.body.contains("textContent"));
}

TEST_F(PhoneServer, SignInGivesADeviceTokenAndTellsTheDrawScreen)
{
    const quint16 port = Start();
    const TReply first = Send(port, Post(R"({"name":"李四","workId":""})"));
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.Json().value("ok"), true);
    EXPECT_EQ(first.Message(), QStringLiteral("签到成功"));
    const qsizetype at = first.head.indexOf("Set-Cookie: lucky_device=");
    ASSERT_GE(at, 0);
    const QByteArray cookie = first.head.mid(at + 12, 13 + 32);
    EXPECT_TRUE(first.head.mid(at).split('\r').first().contains("HttpOnly"));
    EXPECT_EQ(Column("select Device from tb_SignIn"), QStringList{QString::fromLatin1(cookie.mid(13))});
    ASSERT_TRUE(WaitFor([this] { return !FSignedIn.isEmpty(); }));
    EXPECT_EQ(FSignedIn, QStringList{"李四"});
    EXPECT_EQ(FCounts, QStringLiteral("已签到 1 / 3 人"));

    // The same phone again is harmless; the same phone for someone else is refused.
    const TReply again = Send(port, Post(R"({"name":"李四"})", cookie));
    EXPECT_EQ(again.Json().value("ok"), true);
    EXPECT_EQ(again.Message(), AlreadySignedInText);
    EXPECT_FALSE(again.head.contains("Set-Cookie"));
    const TReply other = Send(port, Post(R"({"name":"张三","workId":1001})", cookie));
    EXPECT_EQ(other.Json().value("ok"), false);
    EXPECT_EQ(other.Message(), DeviceTakenText);

    const TReply twins = Send(port, Post(R"({"name":"张三"})"));
    EXPECT_EQ(twins.Message(), NeedWorkIdText);
    EXPECT_EQ(twins.Json().value("needWorkId"), true);
    const TReply unknown = Send(port, Post(R"({"name":"张"})"));
    EXPECT_EQ(unknown.status, 200);
    EXPECT_EQ(unknown.Message(), QStringLiteral("名单中没有找到这个名字，请联系工作人员"));
    EXPECT_FALSE(unknown.body.contains("张三"));
}

// What a hostile phone sends, and what must hold afterwards: nothing written, nothing of the program
// folder served, the database whole and the server still answering.
TEST_F(PhoneServer, HostileRequestsAreRefusedAndTheServerGoesOn)
{
    const quint16 port = Start();
    FServer->SetOpenJoin(true);
    const QByteArray longName = "{\"name\":\"" + QByteArray(10'000, 'x') + "\"}";
    struct {
        const char *what;
        QByteArray raw;
        int status;
    } cases[] = {
        {"17 KB body", Post("{\"name\":\"" + QByteArray(17 * 1024, 'a') + "\"}"), 413},
        {"100 KB body", Post(QByteArray(100 * 1024, '{')), 413},
        {"malformed JSON", Post("{name: 李四"), 400},
        {"not an object", Post("[\"李四\"]"), 400},
        {"name of the wrong type", Post(R"({"name":42})"), 400},
        {"no name", Post(R"({"workId":"1001"})"), 400},
        {"10,000-character name", Post(longName), 400},
        {"control characters", Post("{\"name\":\"\\u0000\\u0007\"}"), 400},
        {"dot-dot", Get("/../Data/Data.dll"), 404},
        {"encoded dot-dot", Get("/%2e%2e/"), 404},
        {"encoded dot-dot to the database", Get("/%2e%2e/Data/Data.dll"), 404},
        {"the database by name", Get("/Data/Data.dll"), 404},
        {"the settings", Get("/Data/Config.ini"), 404},
        {"a page that is not ours", Get("/index.html"), 404},
        {"the interface by GET", Get("/api/signin"), 404},
    };
    for (const auto &c : cases) {
        const TReply reply = Send(port, c.raw);
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_FALSE(reply.Message().isEmpty()) << c.what; // a JSON answer with a Chinese message
        EXPECT_FALSE(reply.body.contains("SQLite")) << c.what;
    }
    EXPECT_EQ(Column("select count(*) from tb_SignIn"), QStringList{"0"});
    EXPECT_EQ(Column("select count(*) from tb_Name"), QStringList{"3"});

    // A name of markup joins as the text it is.
    const QString markup = QStringLiteral("<script>alert(1)</script>");
    const TReply joined = Send(port, Post(QJsonDocument(QJsonObject{{"name", markup}}).toJson()));
    EXPECT_EQ(joined.Json().value("ok"), true);
    EXPECT_EQ(Column("select Title from tb_Name where id in (select NameID from tb_SignIn)"), QStringList{markup});

    EXPECT_EQ(Column("pragma integrity_check"), QStringList{"ok"});
    EXPECT_EQ(Send(port, Get("/")).status, 200);
}

TEST_F(PhoneServer, ATakenPortOrAnAddressNotOfThisMachineIsToldOnce)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    FServer->Start("127.0.0.1", holder.serverPort(), DbPath());
    ASSERT_TRUE(WaitFor([this] { return !FFailure.isEmpty(); }));
    EXPECT_TRUE(FFailure.contains(QStringLiteral("端口 %1 已被别的程序占用").arg(holder.serverPort())))
        << FFailure.toStdString();
    EXPECT_FALSE(FServer->Running());

    for (const char *address : {"192.0.2.1", "no address"}) {
        FFailure.clear();
        FServer->Start(address, 0, DbPath());
        ASSERT_TRUE(WaitFor([this] { return !FFailure.isEmpty(); })) << address;
        EXPECT_TRUE(FFailure.contains(QStringLiteral("不是本机的地址"))) << FFailure.toStdString();
    }
}

// Whatever a phone floods the server with, afterwards the database is whole and the server answers an
// ordinary phone.
#define EXPECT_WHOLE_AND_ANSWERING(port)                                                                               \
    do {                                                                                                               \
        EXPECT_EQ(Column("pragma integrity_check"), QStringList{"ok"});                                                \
        const TReply ordinary = Send(port, Post(R"({"name":"李四"})"));                                                \
        EXPECT_EQ(ordinary.status, 200);                                                                               \
        EXPECT_EQ(ordinary.Json().value("ok"), true);                                                                  \
    } while (false)

// More sign-ins at once than the queue holds: the ones beyond it hear "请稍后再试" (503) at once, the
// others are recorded, each once, and nobody's answer is lost.
TEST_F(PhoneServer, AFloodBeyondTheQueueHearsTryAgainLater)
{
    TPhoneLimits limits;
    limits.signInQueue = 3;
    FServer->SetLimits(limits);
    const quint16 port = Start();
    Exec("insert into tb_Name (Title) with recursive c(x) as (select 1 union all select x + 1 from c where x < 60) "
         "select '员工' || x from c");
    std::vector<QByteArray> raws;
    for (int i = 1; i <= 60; ++i)
        raws.push_back(Post(QJsonDocument(QJsonObject{{"name", QStringLiteral("员工%1").arg(i)}}).toJson()));

    // Another program holds the database a moment, so the requests pile up behind the first one.
    sqlite3 *other = RawOpen(DbPath());
    sqlite3_busy_timeout(other, 3000); // its commit waits for the server's reading, as the server waits for it
    ASSERT_EQ(RawExec(other, "begin immediate"), SQLITE_OK);
    int committed = -1;
    QTimer::singleShot(300, [other, &committed] { committed = RawExec(other, "commit"); });
    const std::vector<TReply> replies = SendAll(port, raws);
    sqlite3_close(other);
    EXPECT_EQ(committed, SQLITE_OK);

    QStringList accepted;
    int refused = 0;
    for (size_t i = 0; i < replies.size(); ++i) {
        const TReply &r = replies[i];
        if (r.status == 503) {
            EXPECT_EQ(r.body, QByteArray(R"({"message":"请稍后再试","ok":false})")) << i;
            ++refused;
        } else {
            EXPECT_EQ(r.status, 200) << i;
            EXPECT_EQ(r.Message(), SignedInText) << i;
            accepted << QStringLiteral("员工%1").arg(i + 1);
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(accepted.size(), 0);
    accepted.sort();
    EXPECT_EQ(Column("select Title from tb_Name where id in (select NameID from tb_SignIn) order by Title"), accepted);
    EXPECT_WHOLE_AND_ANSWERING(port);
}

// One address sending sign-ins faster than people type hears 429 once its burst is spent; its pages are
// still served, and it is told in the same JSON as every answer.
TEST_F(PhoneServer, AnAddressSendingTooFastHearsTooManyRequests)
{
    TPhoneLimits limits;
    limits.signInBurst = 5;
    limits.signInPerSecond = 0; // nothing comes back within the test
    FServer->SetLimits(limits);
    const quint16 port = Start();
    QList<int> statuses;
    for (int i = 0; i < 8; ++i)
        statuses << Send(port, Post(R"({"name":"不在名单上的人"})")).status;
    EXPECT_EQ(statuses, (QList<int>{200, 200, 200, 200, 200, 429, 429, 429}));
    const TReply refused = Send(port, Post(R"({"name":"李四"})"));
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.Json().value("ok"), false);
    EXPECT_EQ(refused.Message(), QStringLiteral("请求太频繁，请稍后再试"));
    EXPECT_EQ(Send(port, Get("/")).status, 200);
    EXPECT_EQ(Column("select count(*) from tb_SignIn"), QStringList{"0"});
    EXPECT_EQ(Column("pragma integrity_check"), QStringList{"ok"});
}

// A phone sending its request a byte now and then is cut at the request's deadline, however often a
// byte comes; the others are served meanwhile and nothing is written.
TEST_F(PhoneServer, ATricklingRequestIsCutAtItsDeadline)
{
    TPhoneLimits limits;
    limits.requestDeadlineMs = 500;
    FServer->SetLimits(limits);
    const quint16 port = Start();
    const QByteArray raw = Post(R"({"name":"李四"})");
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(slow.waitForConnected(3000));
    qsizetype sent = 0;
    // At most 100 bytes, one each 50 ms: the request is never whole before the loop ends by itself.
    for (; sent < std::min<qsizetype>(100, raw.size() - 1) && slow.state() == QAbstractSocket::ConnectedState; ++sent) {
        slow.write(raw.mid(sent, 1));
        slow.waitForBytesWritten(100);
        if (sent == 2) {
            EXPECT_EQ(Send(port, Get("/")).status, 200); // the others are served meanwhile
        }
        slow.waitForDisconnected(50);
    }
    EXPECT_EQ(slow.state(), QAbstractSocket::UnconnectedState);
    EXPECT_LT(sent, 100);
    EXPECT_FALSE(slow.readAll().startsWith("HTTP/1.1 200"));
    EXPECT_EQ(Column("select count(*) from tb_SignIn"), QStringList{"0"});
    EXPECT_WHOLE_AND_ANSWERING(port);
}

// Connections opened and left idle, fewer or more than the server holds at once: another phone is still
// served, and the idle ones are closed after the idle timeout.
TEST_F(PhoneServer, IdleConnectionsLockNobodyOutAndAreClosed)
{
    struct {
        int idle;
        int maxConnections;
    } cases[] = {{300, MaxPhoneConnections}, {300, 100}};
    for (const auto &c : cases) {
        TPhoneLimits limits;
        limits.idleTimeoutMs = 1000;
        limits.maxConnections = c.maxConnections;
        FServer->SetLimits(limits);
        const quint16 port = Start();
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < c.idle; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress::LocalHost, port);
        }
        for (int i = 0; i < c.idle; ++i)
            ASSERT_TRUE(idle[size_t(i)]->waitForConnected(3000)) << i;
        const TReply served = Send(port, Post(R"({"name":"李四"})"));
        EXPECT_EQ(served.status, 200) << c.maxConnections;
        EXPECT_EQ(served.Json().value("ok"), true) << c.maxConnections;
        const auto open = [&idle] {
            return std::count_if(idle.begin(), idle.end(), [](const auto &socket) {
                socket->waitForReadyRead(0);
                return socket->state() == QAbstractSocket::ConnectedState;
            });
        };
        EXPECT_TRUE(WaitFor([&] { return open() == 0; })) << open() << " still open, " << c.maxConnections;
        EXPECT_WHOLE_AND_ANSWERING(port);
        Exec("delete from tb_SignIn");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
