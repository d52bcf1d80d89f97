// The phone server over real HTTP on 127.0.0.1: the sign-in page and its interface, and the hostile
// requests a phone on an open network can send. Every request goes to 127.0.0.1 only and every wait is
// bounded.

#include "TestSupport.h"

#include "core/data/LuckyHelper.h"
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

struct TReply {
    int status = 0;
    QByteArray head;
    QByteArray body;
    QJsonObject Json() const { return QJsonDocument::fromJson(body).object(); }
    QString Message() const { return Json().value("message").toString(); }
};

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
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end >= 0) {
            reply.head = data.left(end);
            const QList<QByteArray> first = reply.head.split(' ');
            reply.status = first.size() > 1 ? first[1].toInt() : 0;
            qsizetype length = -1;
            for (const QByteArray &line : reply.head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            reply.body = data.mid(end + 4);
            if (length >= 0 && reply.body.size() >= length)
                break;
        }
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

// Runs the message loop until `done` says so, at most 5 seconds.
template <typename F>
bool WaitFor(F done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
