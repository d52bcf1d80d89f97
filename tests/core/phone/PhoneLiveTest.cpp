// The results page and the remote control over real HTTP and a real WebSocket on 127.0.0.1: what a phone
// reads after a stop, and the remote's door. Every wait is bounded.

#include "TestSupport.h"

#include "RawHttp.h"
#include "core/data/LuckyHelper.h"
#include "core/data/SqliteHelper.h"
#include "core/draw/DrawSession.h"
#include "core/phone/PhoneLive.h"
#include "core/phone/PhoneRemote.h"
#include "core/phone/PhoneServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QWebSocket>

#include <memory>

namespace {

using RawHttp::Parse;
using RawHttp::TReply;
using RawHttp::WaitFor;

// One request as raw bytes; the message loop runs while the answer comes (the draw screen's side of a
// remote Space answers from it), at most 5 seconds.
TReply Send(quint16 port, const QByteArray &raw)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // If the connection is not up within WaitFor's bound, an empty TReply comes back, so the
    // status checks fail instead of hanging.
    if (!WaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
        return {};
    socket.write(raw);
    QByteArray data;
    TReply reply;
    // Bytes pile up across polls and the whole buffer is parsed again each time. The loop ends
    // when Parse reports a whole reply, or when the server closed the connection before any header
    // end arrived. A close after the headers but before the full body waits out the bound, and the
    // reply is whatever Parse made of the partial bytes.
    WaitFor([&] {
        data += socket.readAll();
        bool whole = false;
        reply = Parse(data, &whole);
        return whole || (data.indexOf("\r\n\r\n") < 0 && socket.state() != QAbstractSocket::ConnectedState);
    });
    return reply;
}

// Builds one HTTP/1.1 request that always asks for Connection: close, so each Send uses a fresh
// socket. Content-Length is the body size, so Request("GET", "/api/results") sends Content-Length:
// 0. Each line in extraHeaders must end with CRLF, because it is spliced in just before
// Content-Type.
QByteArray Request(const QByteArray &method, const QByteArray &target, const QByteArray &body = QByteArray(),
                   const QByteArray &extraHeaders = QByteArray())
{
    return method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders +
           "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A value that is not an array gives an empty list, and an element that is not a string becomes an
// empty string.
QStringList Strings(const QJsonValue &array)
{
    QStringList list;
    for (const QJsonValue &v : array.toArray())
        list << v.toString();
    return list;
}

// Each test gets its own server on port 0, so the system picks a free port; FPort is read only
// after Running() holds. TearDown destroys the server before the base fixture's own teardown runs.
class PhoneLive : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        Provision();
        FServer = std::make_unique<TPhoneServer>();
        FServer->Start("127.0.0.1", 0, DbPath());
        // A failed ASSERT here returns from SetUp with FPort still 0.
        ASSERT_TRUE(WaitFor([this] { return FServer->Running(); }));
        FPort = FServer->Port();
    }
    void TearDown() override
    {
        FServer.reset();
        ProgramFolderTest::TearDown();
    }
    QJsonObject Results() { return Send(FPort, Request("GET", "/api/results")).Json(); }
    QByteArray Login(const QString &code)
    {
        return Request("POST", "/api/remote/login", QJsonDocument(QJsonObject{{"code", code}}).toJson());
    }

    std::unique_ptr<TPhoneServer> FServer;
    quint16 FPort = 0;
};

TEST_F(PhoneLive, AStopReachesTheResultsAndTheirSocketWithWinnersOnly)
{
    // The second prize is inserted first but has Sort 2, so prizes[0] being 一等奖 shows that the
    // results follow Sort, not insertion order.
    Exec("insert into tb_Prize(Title,AllNum,PerNum,PrizeTitle,PicName,Sort) values('二等奖',2,2,'','',2)");
    Exec("insert into tb_Prize(Title,AllNum,PerNum,PrizeTitle,PicName,Sort) values('一等奖',1,1,'汽车','',1)");
    const QString markup = QStringLiteral("<script>alert(1)</script>");
    for (const QString &name : {QStringLiteral("甲"), QStringLiteral("乙"), markup})
        ASSERT_TRUE(InsertName(name));

    // The page's socket, connected before the stop.
    const quint16 socketPort = quint16(Results().value("socket").toInt());
    // The results answer names the page socket's port; 0 means the field was missing.
    ASSERT_NE(socketPort, 0);
    QWebSocket page;
    QStringList pushed;
    QObject::connect(&page, &QWebSocket::textMessageReceived, [&](const QString &m) { pushed << m; });
    page.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(socketPort)));
    // This wait needs the server to push a message as soon as the page connects; otherwise the
    // test stops here.
    ASSERT_TRUE(WaitFor([&] { return !pushed.isEmpty(); }));

    // A real stop of the first prize in list order, on the draw screen's connection.
    TDrawSession session;
    // Seed 5 makes the picked winner repeatable from run to run.
    session.SetRandomSeed(5);
    ASSERT_TRUE(session.PrepareNextPrize());
    session.BeginDraw();
    session.LoadCandidatePool();
    ASSERT_TRUE(session.Tick());
    // The preview is taken before RecordStop, so drawn holds the names shown at the stop. The
    // second PrepareNextPrize moves the session on, so the published StatusText is the state after
    // the stop.
    const QStringList drawn = session.NameListPreview();
    ASSERT_TRUE(session.RecordStop());
    ASSERT_TRUE(session.PrepareNextPrize());
    FServer->PublishState(session.StatusText());

    const auto last = [&] { return QJsonDocument::fromJson(pushed.last().toUtf8()).object(); };
    // Earlier pushes may carry older states, so the test waits until the latest one lists drawn
    // under the first prize.
    ASSERT_TRUE(WaitFor([&] { return Strings(last()["prizes"].toArray()[0].toObject()["winners"]) == drawn; }));
    EXPECT_EQ(last()["state"].toString(), session.StatusText());

    const QJsonObject results = Results();
    EXPECT_EQ(results["state"].toString(), session.StatusText());
    const QJsonArray prizes = results["prizes"].toArray();
    ASSERT_EQ(prizes.size(), 2);
    EXPECT_EQ(prizes[0].toObject()["title"].toString(), "一等奖");
    EXPECT_EQ(prizes[0].toObject()["prize"].toString(), "汽车");
    EXPECT_EQ(Strings(prizes[0].toObject()["winners"]), drawn);
    EXPECT_EQ(Strings(prizes[1].toObject()["winners"]), QStringList());
    // Winners only: nobody else's name is anywhere in the answer.
    const QByteArray raw = Send(FPort, Request("GET", "/api/results")).body;
    // Each name is encoded as a one-element compact JSON array, with the brackets cut off. For 甲
    // this leaves "甲" in quotes, the exact form the body would hold, and it must appear only if
    // that name was drawn.
    for (const QString &name : {QStringLiteral("甲"), QStringLiteral("乙"), markup})
        EXPECT_EQ(raw.contains(QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact).mid(1).chopped(1)),
                  drawn.contains(name))
            << name.toStdString();
}

TEST_F(PhoneLive, WinnersComeInDrawingOrderAndMarkupStaysText)
{
    Exec("insert into tb_Prize(Title,AllNum,PerNum,PrizeTitle,PicName,Sort) values('三等奖',5,5,'','',1)");
    for (const char *name : {"一", "二", "三", "<b>四</b>", "五"})
        ASSERT_TRUE(InsertName(QString::fromUtf8(name)));
    // All five names become winners of prize 1, so the order comes from tb_DrawRecord alone.
    Exec("update tb_Name set PrizeID = 1 where id in (1, 2, 3, 4, 5)");
    // Two stops, picked in this order; the winner 2 was drawn in both (a restart): the later counts. The
    // winner 5 has no line in the record and comes last.
    Exec("insert into tb_DrawRecord(Kind, PrizeID, WinnerIds) values('抽奖', 1, '2,4')");
    // Worked order: the first record gives 2,4. The later record moves 2 behind 3 and 1, leaving
    // 4,3,1,2. 5 has no record and goes last, giving 四 三 一 二 五.
    Exec("insert into tb_DrawRecord(Kind, PrizeID, WinnerIds) values('抽奖', 1, '3,1,2')");
    const TReply reply = Send(FPort, Request("GET", "/api/results"));
    EXPECT_TRUE(reply.head.contains("application/json"));
    EXPECT_TRUE(reply.head.contains("nosniff"));
    EXPECT_EQ(Strings(reply.Json()["prizes"].toArray()[0].toObject()["winners"]),
              (QStringList{"四", "三", "一", "二", "五"}).replaceInStrings("四", "<b>四</b>"));

    // The pages put names in as text only.
    for (const char *page : {"/results", "/remote"}) {
        const TReply html = Send(FPort, Request("GET", page));
        EXPECT_EQ(html.status, 200) << page;
        EXPECT_LT(html.body.size(), 8 * 1024) << page;
        EXPECT_FALSE(html.body.contains("innerHTML")) << page;
        EXPECT_FALSE(html.body.contains("http://")) << page;
    }
}

TEST_F(PhoneLive, TheRemoteLetsInTheCodeAndLocksOutGuessers)
{
    const QString code = FServer->RemoteCode();
    const TReply right = Send(FPort, Login(code));
    EXPECT_EQ(right.status, 200);
    const QByteArray token = right.Json()["token"].toString().toLatin1();
    // A token is 32 characters; the later bogus bearer token is built to that length.
    EXPECT_EQ(token.size(), 32);

    // The wrong code is chosen so it can never equal the real one.
    const QString wrong = code == "000000" ? "000001" : "000000";
    struct {
        const char *what;
        QByteArray raw;
        int status;
    } cases[] = {
        {"malformed", Request("POST", "/api/remote/login", "{code:"), 400},
        {"code of the wrong type", Request("POST", "/api/remote/login", R"({"code":123456})"), 400},
        {"17 KB body", Request("POST", "/api/remote/login", "{\"code\":\"" + QByteArray(17 * 1024, '1') + "\"}"), 413},
        {"wrong 1", Login(wrong), 401},
        {"wrong 2", Login(wrong), 401},
        {"wrong 3", Login(""), 401},
        {"wrong 4", Login(wrong), 401},
        {"wrong 5 locks the address out", Login(wrong), 429},
        {"the right code is locked out too", Login(code), 429},
        {"Space without a token", Request("POST", "/api/remote/space"), 401},
        {"Space with a token never given",
         Request("POST", "/api/remote/space", "", "Authorization: Bearer " + QByteArray(32, 'a') + "\r\n"), 401},
        {"Space with the token in another scheme",
         Request("POST", "/api/remote/space", "", "Authorization: Basic " + token + "\r\n"), 401},
        {"the interface by GET", Request("GET", "/api/remote/space"), 404},
    };
    // Cases run in array order from the same address. The 400 and 413 answers come before the
    // wrong codes, and the lockout still lands on the fifth 401-style attempt, so they do not
    // count toward it. The empty code counts as a wrong one.
    for (const auto &c : cases) {
        const TReply reply = Send(FPort, c.raw);
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_FALSE(reply.Message().isEmpty()) << c.what;
        // Every refusal must carry a message with at least one Chinese character.
        EXPECT_TRUE(reply.Message().contains(QRegularExpression(QStringLiteral("\\p{Han}")))) << c.what;
    }

    // A token given before the lockout still drives the draw: the Space goes to the draw screen, and its
    // answer comes back to the phone.
    std::vector<quint64> asked;
    // The handler answers inside the signal. Send runs the event loop while it waits, so the
    // answer reaches the phone in the same request.
    QObject::connect(FServer.get(), &TPhoneServer::remoteSpace, [&](quint64 request) {
        asked.push_back(request);
        FServer->AnswerRemote(request, QStringLiteral("准备抽取 一等奖"), {QStringLiteral("<i>甲</i>")});
    });
    const TReply space =
        Send(FPort, Request("POST", "/api/remote/space", "", "Authorization: Bearer " + token + "\r\n"));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(space.status, 200);
    EXPECT_EQ(space.Json()["state"].toString(), "准备抽取 一等奖");
    EXPECT_EQ(Strings(space.Json()["recorded"]), QStringList{"<i>甲</i>"});
}

TEST(RemoteGate, FiveWrongCodesLockAnAddressOutForFiveMinutes)
{
    TRemoteGate gate("123456");
    const qint64 t = 1'000'000;
    // Four wrong codes at t to t+3 are each Wrong; the fifth, at t+4, locks the address out.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(gate.Login("10.0.0.7", "654321", t + i).verdict, TRemoteGate::Wrong);
    EXPECT_EQ(gate.Login("10.0.0.7", "654321", t + 4).verdict, TRemoteGate::LockedOut);
    struct {
        const char *address;
        qint64 at;
        TRemoteGate::TVerdict verdict;
    } cases[] = {
        {"10.0.0.7", t + 4 + RemoteLockoutMs - 1, TRemoteGate::LockedOut},
        {"10.0.0.8", t + 5, TRemoteGate::Accepted}, // another phone is not locked out
        {"10.0.0.7", t + 4 + RemoteLockoutMs, TRemoteGate::Accepted},
    };
    for (const auto &c : cases) {
        const TRemoteGate::TLogin login = gate.Login(c.address, "123456", c.at);
        EXPECT_EQ(login.verdict, c.verdict) << c.address << " at " << c.at;
        // Admits expects the "Bearer " scheme, and only accepted logins give a token it admits.
        EXPECT_EQ(gate.Admits("Bearer " + login.token.toLatin1()), c.verdict == TRemoteGate::Accepted);
    }
    // A new code is exactly six digits, and the program's own code is the same on every call.
    EXPECT_TRUE(NewRemoteCode().contains(QRegularExpression("^[0-9]{6}$")));
    EXPECT_EQ(ProgramRemoteCode(), ProgramRemoteCode());
}

} // namespace
