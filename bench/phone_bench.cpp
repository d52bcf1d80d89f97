// Stop -> the results page's socket sees the winners, on 127.0.0.1: a real server thread, a real stop
// recorded by the draw session at 1,000 participants, and a WebSocket client as the page holds it. Median
// and worst of 8 stops; each wait is bounded (5 s) and the run ends by itself.

#include "Budget.h"
#include "core/common/DataFolder.h"
#include "core/data/LuckyHelper.h"
#include "core/data/SqliteHelper.h"
#include "core/draw/DrawSession.h"
#include "core/phone/PhoneServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWebSocket>

#include <cstdio>
#include <vector>

namespace {

// Polls `done` while handing the event loop slices of at most 1 ms, so socket and server signals
// are delivered during the wait; it returns one last check of `done` rather than a timeout flag,
// so a condition met on the final pass still counts.
template <typename F>
bool WaitFor(F done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    DataFolder::SetProgramDir(dir.path());
    ProvisionDataFolder();
    // Stops × PerStop = 8 × 5 = 40 is written as the prize's total and 5 as its per-draw count, so
    // the one prize has places for all eight stops.
    constexpr int Stops = 8, PerStop = 5;
    ExecuteSQL(QStringLiteral("insert into tb_Prize(Title,AllNum,PerNum,PrizeTitle,PicName,Sort) "
                              "values('一等奖',%1,%2,'','',1)")
                   .arg(Stops * PerStop)
                   .arg(PerStop));
    {
        TSQLiteBatch batch;
        for (int i = 0; i < 1000; ++i)
            InsertName(QStringLiteral("员工%1").arg(i));
    }

    TPhoneServer server;
    // Port 0 is passed here; the wait below holds until SocketPort reports a nonzero port as well
    // as Running.
    server.Start(QStringLiteral("127.0.0.1"), 0, GetFullPath(QString::fromUtf8(DataFolder::DatabaseFile)));
    MustHold("server started", WaitFor([&] { return server.Running() && server.SocketPort() != 0; }));
    QWebSocket page;
    QJsonObject last;
    QElapsedTimer sinceStop;
    // Each text message replaces `last` with its parsed object, so only the newest state is kept;
    // a message that is not a JSON object leaves it empty.
    QObject::connect(&page, &QWebSocket::textMessageReceived,
                     [&](const QString &m) { last = QJsonDocument::fromJson(m.toUtf8()).object(); });
    page.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.SocketPort())));
    // The first message received stands for the connection, since `last` stays empty until one
    // arrives.
    MustHold("socket connected", WaitFor([&] { return !last.isEmpty(); }));

    TDrawSession session;
    session.SetRandomSeed(3);
    std::vector<double> ms;
    // The loop can end early when no prize is prepared or a stop is not recorded; the check of at
    // least 5 measured stops at the end catches that.
    for (int stop = 0; stop < Stops; ++stop) {
        if (!session.PrepareNextPrize())
            break;
        session.BeginDraw();
        session.LoadCandidatePool();
        session.Tick();
        // After one tick, the last name of the preview is the one the page must show as the newest
        // winner.
        const QString seen = session.NameListPreview().last();
        // The clock starts before RecordStop, so each figure covers recording, preparing the next
        // prize, publishing and delivery to the socket.
        sinceStop.start();
        if (!session.RecordStop())
            break;
        session.PrepareNextPrize();
        server.PublishState(session.StatusText());
        // Only the first prize's winners array is read; it must be non-empty and end with `seen`.
        const bool arrived = WaitFor([&] {
            const QJsonArray winners =
                last[QStringLiteral("prizes")].toArray()[0].toObject()[QStringLiteral("winners")].toArray();
            return !winners.isEmpty() && winners.last().toString() == seen;
        });
        MustHold("every stop reached the page", arrived);
        ms.push_back(sinceStop.nsecsElapsed() / 1e6);
    }
    const TSpread spread = SpreadOf(ms);
    // Budgets: 100 ms for the median, 1000 ms for the worst stop.
    std::printf("stop -> results socket, %zu stops of %d at 1,000 participants: median %.1f ms %s\n", ms.size(),
                PerStop, spread.median, AtMost("stop to results page, median", spread.median, 100, " ms").c_str());
    std::printf("stop -> results socket, worst: %.1f ms %s\n", spread.most,
                AtMost("stop to results page, worst", spread.most, 1000, " ms").c_str());
    MustHold("at least 5 stops measured", ms.size() >= 5);
    return BudgetVerdict();
}
