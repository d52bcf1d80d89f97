// Certificates from real draws, checked by every checker there is: the program's own check, the program
// run as `luckydraw --verify`, and docs/verify.py. All agree on a true certificate, and on one with a
// winner, a pool entry, the seed, the tick or the commitment changed they say the same about the same stop.

#include "TestSupport.h"

#include "core/data/DrawRecord.h"
#include "core/data/LuckyHelper.h"
#include "core/draw/Certificate.h"
#include "core/draw/DrawSession.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <functional>

namespace {

// The exit status and standard output lines of one checker. It stays at -1 with no lines when the
// checker does not finish.
struct TRun {
    int status = -1;
    QStringList lines;
};

TRun RunChecker(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A checker that runs past 60 seconds returns the default TRun. Its status of -1 then fails
    // the comparisons in CheckAll.
    if (!process.waitForFinished(60000))
        return {};
    QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
    // The final newline leaves an empty last element. It is dropped so the lines compare equal
    // with the in-process checker's.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return {process.exitCode(), lines};
}

class CertificateTest : public ProgramFolderTest {
protected:
    // Prizes are inserted with AllNum before PerNum, so 二等奖 draws two winners in one round.
    // Besides plain names, the list has a name with 、, an apostrophe and HTML markup. With seed 5,
    // the three stops are 一等奖 round 1, then 一等奖 round 2 after a newcomer joins, then 二等奖 round 1.
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        Provision();
        ASSERT_TRUE(InsertPrize("一等奖", 2, 1, "", "", 1));
        ASSERT_TRUE(InsertPrize("二等奖", 2, 2, "", "", 2));
        for (const char *name : {"甲", "乙、丙", "O'Neil", "<i>丁</i>", "戊", "己"})
            ASSERT_TRUE(InsertName(QString::fromUtf8(name)));
        FSession.SetRandomSeed(5);
        Stop();
        ASSERT_TRUE(InsertName(QString::fromUtf8("后来的"))); // signed in between two draws
        Stop();
        Stop();
    }
    // The call order needed for one recorded stop is: prepare, begin, load the pool, four ticks,
    // pause, then RecordStop. When RecordStop fails, why holds the reason.
    void Stop()
    {
        ASSERT_TRUE(FSession.PrepareNextPrize());
        FSession.BeginDraw();
        FSession.LoadCandidatePool();
        for (int tick = 0; tick < 4; ++tick)
            ASSERT_TRUE(FSession.Tick());
        FSession.SetStatus(TDrawSession::GamePause);
        QString why;
        ASSERT_TRUE(FSession.RecordStop(&why)) << why.toStdString();
    }
    QString Write(const QString &name, const QByteArray &json)
    {
        QFile file(Dir() + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
        return file.fileName();
    }
    // Every checker on one file: the same lines and status from each.
    TRun CheckAll(const QString &path)
    {
        TRun own;
        own.status = VerifyCertificateFile(path, &own.lines);
        // The script always runs. The program is run too when LUCKY_PROGRAM is defined at build
        // time, and each checker must print the same lines and exit with the same status as the
        // in-process check.
        const TRun script = RunChecker("python3", {LUCKY_VERIFY_PY, path});
        EXPECT_EQ(script.status, own.status);
        EXPECT_EQ(script.lines, own.lines);
#ifdef LUCKY_PROGRAM
        const TRun program = RunChecker(LUCKY_PROGRAM, {"--verify", path});
        EXPECT_EQ(program.status, own.status);
        EXPECT_EQ(program.lines, own.lines);
#endif
        return own;
    }

    TDrawSession FSession;
};

} // namespace

TEST_F(CertificateTest, TheEveningsCertificateVerifiesAndHoldsEachDrawsOwnPool)
{
    TCertificate cert;
    QString why;
    // An empty commitment takes every stop in the record. Passing one stop's commitment instead,
    // as below, gives just that stop.
    ASSERT_TRUE(CertificateFromRecord(QString(), "年会", &cert, &why)) << why.toStdString();
    ASSERT_EQ(cert.stops.size(), size_t(3));
    // Each draw its own pool: the newcomer in the second and not the first, the winners gone from the third.
    ASSERT_EQ(cert.pools.size(), size_t(3));
    EXPECT_FALSE(cert.pools[cert.stops[0].poolHash].names.contains(QString::fromUtf8("后来的")));
    EXPECT_TRUE(cert.pools[cert.stops[1].poolHash].names.contains(QString::fromUtf8("后来的")));
    // The third pool holds five names: the seven participants minus the two 一等奖 winners.
    EXPECT_EQ(cert.pools[cert.stops[2].poolHash].names.size(), 5);
    EXPECT_EQ(cert.stops[2].winnerIds.size(), size_t(2));
    for (size_t i = 0; i < cert.stops.size(); ++i)
        EXPECT_EQ(cert.stops[i].draw, qint64(i + 1));

    const TRun run = CheckAll(Write("evening.json", CertificateJson(cert)));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, (QStringList{QString::fromUtf8("第 1 次抽奖（一等奖 第 1 轮）：一致"),
                                      QString::fromUtf8("第 2 次抽奖（一等奖 第 2 轮）：一致"),
                                      QString::fromUtf8("第 3 次抽奖（二等奖 第 1 轮）：一致"),
                                      QString::fromUtf8("全部 3 次一致")}));

    // One stop alone.
    const std::vector<TDrawRecordRow> record = QueryDrawRecord();
    TCertificate one;
    // record[1] is the second stop. Its certificate holds that stop and the one pool it used.
    ASSERT_TRUE(CertificateFromRecord(record[1].commitment, "年会", &one, &why));
    ASSERT_EQ(one.stops.size(), size_t(1));
    EXPECT_EQ(one.pools.size(), size_t(1));
    EXPECT_EQ(CheckAll(Write("one.json", CertificateJson(one))).status, 0);

    // The page says it all by itself: no file or address of its own, names as text.
    const QString html = CertificateHtml(cert);
    for (const TCertStop &s : cert.stops) {
        EXPECT_TRUE(html.contains(s.commitment));
        EXPECT_TRUE(html.contains(s.seed));
        EXPECT_TRUE(html.contains(s.poolHash));
    }
    for (const TCertStop &s : cert.stops) {
        for (const QString &name : s.winnerNames)
            EXPECT_TRUE(html.contains(name.toHtmlEscaped())) << name.toStdString();
    }
    // The name with markup appears only in its escaped form.
    EXPECT_FALSE(html.contains("<i>"));
    for (const char *outside : {"src=", "href=", "http", "@import"})
        EXPECT_FALSE(html.contains(outside)) << outside;
}

TEST_F(CertificateTest, EveryChangeIsFoundInItsStopByEveryChecker)
{
    TCertificate cert;
    QString why;
    ASSERT_TRUE(CertificateFromRecord(QString(), "年会", &cert, &why)) << why.toStdString();
    // Each case below starts from a fresh copy of this object, so one change never carries into
    // the next case.
    const QJsonObject original = QJsonDocument::fromJson(CertificateJson(cert)).object();

    struct Case {
        const char *what;
        int stop; // the stop changed, from 0
        const char *says;
        std::function<void(QJsonObject &, QJsonObject &)> change; // the stop's object, the pools
    };
    // Replaces the first character with "b" when it is "a" and with "a" otherwise. The value
    // always changes and stays hexadecimal.
    const auto other = [](const QString &hex) { return QString(hex).replace(0, 1, hex[0] == 'a' ? "b" : "a"); };
    const Case cases[] = {
        {"a winner", 1, "中奖名单",
         [](QJsonObject &stop, QJsonObject &) {
             QJsonArray winners = stop["winners"].toArray();
             winners[0] = QJsonArray{winners[0].toArray()[0], QString::fromUtf8("别人")};
             stop["winners"] = winners;
         }},
        {"a pool entry", 2, "奖池与奖池指纹不符",
         [](QJsonObject &stop, QJsonObject &pools) {
             QJsonArray pool = pools[stop["poolHash"].toString()].toArray();
             pool[0] = QJsonArray{pool[0].toArray()[0], QString::fromUtf8("换了名字")};
             pools[stop["poolHash"].toString()] = pool;
         }},
        {"the seed", 0, "校验码",
         [&](QJsonObject &stop, QJsonObject &) { stop["seed"] = other(stop["seed"].toString()); }},
        {"the tick", 1, "中奖名单",
         [](QJsonObject &stop, QJsonObject &) { stop["tick"] = stop["tick"].toInteger() + 1; }},
        {"the commitment", 2, "校验码",
         [&](QJsonObject &stop, QJsonObject &) { stop["commitment"] = other(stop["commitment"].toString()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject root = original;
        QJsonArray stops = root["stops"].toArray();
        // QJson values are copied out, so the changed stop and pools have to be written back into
        // root before it is saved.
        QJsonObject stop = stops[c.stop].toObject(), pools = root["pools"].toObject();
        c.change(stop, pools);
        stops[c.stop] = stop;
        root["stops"] = stops;
        root["pools"] = pools;
        const TRun run = CheckAll(Write("changed.json", QJsonDocument(root).toJson()));
        EXPECT_EQ(run.status, 1);
        ASSERT_EQ(run.lines.size(), 4);
        // Only the changed stop's line reports a mismatch, naming what failed. The other two stops
        // still agree.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(run.lines[i].contains(QString::fromUtf8("：不一致：")), i == c.stop)
                << run.lines[i].toStdString();
            if (i == c.stop) {
                EXPECT_TRUE(run.lines[i].contains(QString::fromUtf8(c.says))) << run.lines[i].toStdString();
            }
        }
        // The fourth line sums up: one stop out of three disagrees, whichever part was changed.
        EXPECT_EQ(run.lines[3], QString::fromUtf8("3 次中有 1 次不一致"));
    }
}
