// Phones in the hall, over loopback, against the real draw screen with 100,000 participants:
//  1. 2,000 distinct phones (each with a device cookie of its own, names from the list) sign in from
//     four client threads while the draw screen waits: every one recorded once, none twice, no error,
//     and the answers' 99th percentile;
//  2. 2,000 more sign in the same way while names roll on the draw screen: the longest stretch in which
//     the draw screen's thread processed no messages (seen by a 1 ms timer whose timeouts are
//     timestamped);
//  3. 2,000 more while names roll and a Space every 1.5 s stops the draw and another starts the next:
//     the same stretch, the presses apart, and Space to start and to stop.
// The phones keep to a pace people keep at a venue's door (80 a second, far above what 2,000 people
// reach in a minute), under the server's limit for one address: every phone here comes from 127.0.0.1.
// Every request goes to 127.0.0.1, and every loop ends by itself: a request after 5 seconds, a round after
// 90.

#include "BenchSupport.h"
#include "core/common/DataFolder.h"
#include "core/data/LuckyHelper.h"
#include "core/data/SqliteHelper.h"
#include "core/phone/PhoneServer.h"
#include "core/phone/SignIn.h"
#include "core/settings/IniHelper.h"
#include "core/settings/SettingKeys.h"
#include "gui/draw/CuePlayer.h"
#include "gui/draw/MainFrm.h"
#include "gui/widgets/BaseHelper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int Participants = 100'000;
constexpr int Phones = 2'000;
constexpr int ClientThreads = 4;
constexpr double PhonesPerSecond = 80;
constexpr int RequestTimeoutS = 5;
constexpr double RoundLimitS = 90;

QString NameOf(int i)
{
    return QStringLiteral("员工%1").arg(i, 6, 10, QChar('0'));
}

struct TAnswer {
    double ms = -1; // -1: no answer
    int status = 0;
    QByteArray body;
};

// One sign-in on a connection of its own: the time from connecting to the whole answer.
TAnswer SignInOnce(quint16 port, const QByteArray &request)
{
    TAnswer answer;
    const auto start = std::chrono::steady_clock::now();
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return answer;
    timeval timeout{RequestTimeoutS, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray data;
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            data.append(buffer, got);
            const qsizetype end = data.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            const qsizetype at = data.toLower().indexOf("content-length:");
            if (at >= 0 && at < end &&
                data.size() - end - 4 >= data.mid(at + 15, data.indexOf('\r', at) - at - 15).trimmed().toLongLong())
                break;
        }
    }
    close(fd);
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return answer;
    answer.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    answer.status = data.mid(9, 3).toInt();
    answer.body = data.mid(end + 4);
    return answer;
}

QByteArray SignInRequest(const QString &name, int phone)
{
    const QByteArray body = QJsonDocument(QJsonObject{{"name", name}}).toJson(QJsonDocument::Compact);
    const QByteArray device = QByteArray::number(0x5eed0000 + phone, 16).rightJustified(32, '0');
    return "POST /api/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nCookie: lucky_device=" +
           device + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

struct TRound {
    double seconds = 0;
    double p50 = 0, p99 = 0, worst = 0;
    int errors = 0;
    QString firstError;
};

// The phones' requests from a few threads at a steady pace, while this thread runs the messages.
TRound RunRound(quint16 port, const std::vector<QByteArray> &requests)
{
    std::vector<TAnswer> answers(requests.size());
    std::atomic<int> finished{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> clients;
    for (int t = 0; t < ClientThreads; ++t)
        clients.emplace_back([&, t] {
            for (size_t i = size_t(t); i < requests.size(); i += ClientThreads) {
                const auto due = start + std::chrono::microseconds(qint64(i * 1e6 / PhonesPerSecond));
                if (due - start > std::chrono::duration<double>(RoundLimitS))
                    break;
                std::this_thread::sleep_until(due);
                answers[i] = SignInOnce(port, requests[i]);
            }
            ++finished;
        });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (finished == ClientThreads)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    for (std::thread &c : clients)
        c.join();
    TRound round;
    round.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<double> times;
    for (const TAnswer &a : answers) {
        const QJsonObject json = QJsonDocument::fromJson(a.body).object();
        if (a.ms < 0 || a.status != 200 || json.value("message").toString() != SignedInText) {
            if (round.errors++ == 0)
                round.firstError = QStringLiteral("%1 %2").arg(a.status).arg(QString::fromUtf8(a.body));
            continue;
        }
        times.push_back(a.ms);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        round.p50 = times[times.size() / 2];
        round.p99 = times[std::min(times.size() - 1, size_t(times.size() * 0.99))];
        round.worst = times.back();
    }
    return round;
}

// Whether exactly the phones' people are recorded, each once.
bool RecordedOnce(int first, int step, int expectedTotal)
{
    const auto signedIn = QueryTable(QStringLiteral("select count(*), count(distinct NameID) from tb_SignIn"));
    const bool total = signedIn->FieldAsInteger(0) == expectedTotal && signedIn->FieldAsInteger(1) == expectedTotal;
    int found = 0;
    for (auto t = QueryTable(QStringLiteral("select n.Title from tb_SignIn s join tb_Name n on n.id = s.NameID"));
         !t->Eof(); t->Next()) {
        bool ok = false;
        const int i = t->FieldAsString(0).mid(2).toInt(&ok);
        found += ok && i >= first && (i - first) % step == 0 && (i - first) / step < Phones;
    }
    return total && found == Phones;
}

void PrintRound(const char *what, const TRound &r)
{
    std::printf("  %s: %d phones in %.1f s %s, errors %d %s%s\n", what, Phones, r.seconds,
                AtMost((std::string(what) + ", all signed in within").c_str(), r.seconds, 60, " s").c_str(), r.errors,
                AtMost((std::string(what) + ", errors").c_str(), r.errors, 0).c_str(),
                r.errors ? qPrintable(QStringLiteral(" (first: %1)").arg(r.firstError.left(120))) : "");
    std::printf("    answer: median %.1f ms, 99th percentile %.1f ms %s, worst %.1f ms\n", r.p50, r.p99,
                AtMost((std::string(what) + ", 99th percentile answer").c_str(), r.p99, 50, " ms").c_str(), r.worst);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    SelectMediaBackend();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    PrepareBenchProgramFolder(dir);

    for (int p = 1; p <= 50; ++p)
        InsertPrize(QStringLiteral("奖项%1").arg(p), 200, 100, "", "", p);
    {
        TSQLiteBatch batch;
        for (int i = 0; i < Participants; ++i) {
            InsertName(NameOf(i));
            batch.RowDone();
        }
    }
    // A port free on loopback, and the server on it as the settings dialog would leave it.
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    const QString ini = IniSettings::File(), main = IniSettings::MainSection();
    WriteIniBool(main, QString::fromLatin1(KeyPhoneServer), true, ini);
    WriteIniString(main, QString::fromLatin1(KeyPhonePort), QString::number(port), ini);
    WriteIniString(main, QString::fromLatin1(KeyPhoneAddress), QStringLiteral("127.0.0.1"), ini);

    TFrmMain frm;
    frm.show();
    frm.setGeometry(0, 0, 1920, 1080);
    QElapsedTimer waited;
    waited.start();
    while (!(frm.PhoneServer() && frm.PhoneServer()->Running()) && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!frm.PhoneServer() || !frm.PhoneServer()->Running()) {
        std::printf("the phone server did not start\n");
        return 1;
    }

    // 1. The draw screen waits.
    std::vector<QByteArray> first, second, third;
    for (int i = 0; i < Phones; ++i) {
        first.push_back(SignInRequest(NameOf(i * 50), i));
        second.push_back(SignInRequest(NameOf(i * 50 + 25), Phones + i));
        third.push_back(SignInRequest(NameOf(i * 50 + 10), 2 * Phones + i));
    }
    const TRound waiting = RunRound(port, first);
    const bool firstRecorded = RecordedOnce(0, 50, Phones);

    // 2. Names roll meanwhile, the draw screen left alone; 3. the same with a Space every 1.5 s that stops
    // the draw and another that starts the next one.
    auto space = [&] { QTest::keyClick(&frm, Qt::Key_Space); };
    space(); // plan
    space(); // roll
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    std::vector<double> starts, stops;
    QTimer stall;
    stall.setTimerType(Qt::PreciseTimer);
    stall.setInterval(1);
    QObject::connect(&stall, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    QTimer presses;
    presses.setInterval(1500);
    QObject::connect(&presses, &QTimer::timeout, [&] {
        stops.push_back(Ms(space));
        starts.push_back(Ms(space));
        last = clock.nsecsElapsed(); // the presses have figures of their own
    });
    const auto rollingRound = [&](const std::vector<QByteArray> &requests, bool pressing, double *longestMs) {
        longest = 0;
        clock.start();
        last = 0;
        stall.start();
        if (pressing)
            presses.start();
        const TRound round = RunRound(port, requests);
        stall.stop();
        presses.stop();
        *longestMs = longest / 1e6;
        return round;
    };
    // The reference: names roll for 10 s without a phone.
    double quietLongest = 0;
    {
        longest = 0;
        clock.start();
        last = 0;
        stall.start();
        QEventLoop quiet;
        QTimer::singleShot(10'000, &quiet, &QEventLoop::quit);
        quiet.exec();
        stall.stop();
        quietLongest = longest / 1e6;
    }
    double rollingLongest = 0, pressingLongest = 0;
    const TRound rolling = rollingRound(second, false, &rollingLongest);
    const bool secondRecorded = RecordedOnce(25, 50, 2 * Phones);
    const TRound pressing = rollingRound(third, true, &pressingLongest);
    const bool thirdRecorded = RecordedOnce(10, 50, 3 * Phones);
    const TSpread start = SpreadOf(starts), stop = SpreadOf(stops);

    std::printf("%d participants, %d phones a round from %d threads at %.0f a second, 127.0.0.1\n", Participants,
                Phones, ClientThreads, PhonesPerSecond);
    PrintRound("sign-in, draw screen waiting", waiting);
    MustHold("sign-in, draw screen waiting: every phone recorded once", firstRecorded);
    std::printf("    every phone recorded once, none twice: %s\n", firstRecorded ? "yes" : "NO");
    std::printf("  names rolling for 10 s without a phone: longest stretch without messages %.1f ms\n", quietLongest);
    PrintRound("sign-in, names rolling", rolling);
    MustHold("sign-in, names rolling: every phone recorded once", secondRecorded);
    std::printf("    every phone recorded once, none twice: %s\n", secondRecorded ? "yes" : "NO");
    std::printf(
        "    draw screen's longest stretch without messages: %.1f ms %s\n", rollingLongest,
        AtMost("longest stretch without messages while names roll and phones sign in", rollingLongest, 16, " ms")
            .c_str());
    PrintRound("sign-in, names rolling, Space every 1.5 s", pressing);
    MustHold("sign-in, Space every 1.5 s: every phone recorded once", thirdRecorded);
    std::printf("    every phone recorded once, none twice: %s\n", thirdRecorded ? "yes" : "NO");
    std::printf("    draw screen's longest stretch without messages, the presses apart: %.1f ms %s\n", pressingLongest,
                AtMost("longest stretch without messages between Space presses", pressingLongest, 16, " ms").c_str());
    std::printf("    Space to start (%zu, pool changed by sign-ins): median %.1f ms [%.1f - %.1f] %s\n", starts.size(),
                start.median, start.least, start.most,
                AtMost("Space to start while phones sign in", start.most, 16, " ms").c_str());
    std::printf("    Space to stop (%zu, 100 recorded each):        median %.1f ms [%.1f - %.1f] %s\n", stops.size(),
                stop.median, stop.least, stop.most,
                AtMost("Space to stop while phones sign in", stop.median, 50, " ms").c_str());
    frm.close();
    CloseDatabases();
    return BudgetVerdict();
}
