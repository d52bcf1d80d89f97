// The verifiable draws' figures, measured in one run with 100,000 participants: one tick of 100 names
// from the seed, the pool hash, and the check of an evening of 200 stops of 100 names, each from its own
// pool (the winners leave it after every stop, so no two stops share one).

#include "Budget.h"
#include "core/draw/Certificate.h"
#include "core/draw/DrawProof.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double Ms(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(Ms(work));
    return SpreadOf(times).median;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    using namespace DrawProof;
    constexpr int people = 100000, perStop = 100, stops = 200;

    TPool pool;
    for (int i = 1; i <= people; ++i) {
        pool.ids.push_back(i);
        pool.names << (i % 3 ? QStringLiteral("参与者%1").arg(i) : QStringLiteral("欧阳%1（研发部）").arg(i));
    }
    const QByteArray seed = NewSeed();

    qint64 tick = 0;
    size_t picked = 0;
    const double tickMs = Median(501, [&] { picked += PickIndices(seed, ++tick, people, perStop).size(); });
    QByteArray hash;
    const double hashMs = Median(15, [&] { hash = PoolHash(pool); });

    // An evening: each stop draws from what the stops before it left, and is checked with its own pool.
    TCertificate evening;
    for (int s = 0; s < stops; ++s) {
        TCertStop stop;
        stop.prize = QStringLiteral("奖项");
        stop.prizeId = 1 + s / 10;
        stop.round = 1 + s % 10;
        stop.draw = s + 1;
        const QByteArray stopSeed = FixedSeed(2026, quint64(s));
        const QByteArray poolHash = PoolHash(pool);
        stop.seed = Hex(stopSeed);
        stop.poolHash = Hex(poolHash);
        stop.commitment = Hex(Commitment(stopSeed, poolHash, stop.prizeId, stop.draw));
        stop.tick = 1 + s % 37;
        std::vector<char> won(pool.ids.size());
        for (const int at : PickIndices(stopSeed, stop.tick, int(pool.ids.size()), perStop)) {
            stop.winnerIds.push_back(pool.ids[size_t(at)]);
            stop.winnerNames << pool.names[at];
            won[size_t(at)] = 1;
        }
        evening.pools.emplace(stop.poolHash, pool);
        evening.stops.push_back(std::move(stop));
        TPool rest;
        for (size_t i = 0; i < pool.ids.size(); ++i) {
            if (!won[i]) {
                rest.ids.push_back(pool.ids[i]);
                rest.names << pool.names[qsizetype(i)];
            }
        }
        pool = std::move(rest);
    }
    QStringList lines;
    bool agree = false;
    const double verifyMs = Ms([&] { agree = VerifyCertificate(evening, &lines); });

    std::printf("Verifiable draws, %d participants\n", people);
    MustHold("every tick picks its names", picked == size_t(501) * perStop);
    MustHold("the evening verifies", agree && lines.size() == stops + 1);
    std::printf("  tick of %d names from the seed:      median %8.3f ms %s\n", perStop, tickMs,
                AtMost("a tick of 100 names", tickMs, 1, " ms").c_str());
    std::printf("  pool hash of %d:                 median %8.3f ms %s\n", people, hashMs,
                AtMost("the pool hash of 100,000", hashMs, 30, " ms").c_str());
    std::printf("  check of %d stops, %d pools:        %8.1f ms %s\n", stops, int(evening.pools.size()), verifyMs,
                AtMost("verifying 200 stops over 100,000", verifyMs, 5000, " ms").c_str());
    return BudgetVerdict();
}
