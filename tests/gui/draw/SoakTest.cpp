// A long evening on the draw screen: 10,000 participants, 1,000 stops of five winners and 100 ticks of
// the rolling names before each stop (100,000 ticks), with the real cues. From the first 50 stops to the
// end the resident memory must grow by less than a leak of the smallest heap block a tick would make, and
// every stop must be recorded.

#include "QueryHelpers.h"
#include "core/common/DataFolder.h"
#include "core/data/SqliteHelper.h"
#include "gui/WindowFolder.h"
#include "gui/draw/CuePlayer.h"
#include "gui/draw/MainFrm.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/ClearMemoryHelper.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int Participants = 10000;
constexpr int Stops = 1000;
constexpr int PerStop = 5;
constexpr int TicksPerStop = 100;
constexpr int WarmUpStops = 50;
// A leak grows with the work done, the warm-up's arenas and caches do not. After the warm-up the memory
// may grow by less than one smallest heap block (32 bytes) for every tick since: far below a name or a
// list left behind at every tick, and the same on every machine, whatever its baseline.
constexpr double LeakBytesPerTick = 32;
constexpr double AllowedGrowthMb = (Stops - WarmUpStops) * TicksPerStop * LeakBytesPerTick / (1024.0 * 1024.0);

double ResidentMb()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace

class SoakTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void memoryStaysFlatThroughAThousandStops()
    {
        TWindowFolder dir;
        QVERIFY(dir.Problem().isEmpty());
        QVERIFY(dir.InstallCues(QFINDTESTDATA("fixtures/short.mp3")));
        QVERIFY(ExecuteSQL(QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                                          "values ('一等奖', %1, %2, '', '', 1)")
                               .arg(Stops * PerStop)
                               .arg(PerStop)));
        QVERIFY(ExecuteSQL(QStringLiteral("insert into tb_Name(Title) with recursive c(x) as (select 1 union all "
                                          "select x + 1 from c where x < %1) select '参选人' || x from c")
                               .arg(Participants)));

        TFrmMain frm;
        frm.SetRandomSeed(7);
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        QTest::keyClick(&frm, Qt::Key_Space); // plan the prize

        double warm = 0;
        for (int stop = 1; stop <= Stops; ++stop) {
            QTest::keyClick(&frm, Qt::Key_Space); // roll
            // Each tick as the rolling timer gives it: one call, then the event loop's turn.
            for (int tick = 0; tick < TicksPerStop; ++tick) {
                frm.tmrPreviewTimer();
                QCoreApplication::processEvents();
            }
            QTest::keyClick(&frm, Qt::Key_Space); // stop
            QCoreApplication::processEvents();
            if (stop % 200 == 0) { // the curve, for a reader of the test's output
                ClearMemory();
                std::printf("stop %d: %.1f MB\n", stop, ResidentMb());
            }
            if (stop == WarmUpStops) {
                ClearMemory();
                warm = ResidentMb();
            }
        }
        ClearMemory();
        const double end = ResidentMb();
        std::printf("resident memory after %d stops: %.1f MB; after %d stops and %d ticks: %.1f MB\n", WarmUpStops,
                    warm, Stops, Stops * TicksPerStop, end);

        QCOMPARE(QueryCount("select count(*) from tb_Name where PrizeID is not null"), Stops * PerStop);
#ifdef __SANITIZE_ADDRESS__
        // AddressSanitizer keeps freed blocks in quarantine (up to 256 MB): its resident size says
        // nothing about leaks, which it reports itself.
        std::printf("memory growth not checked under AddressSanitizer\n");
#else
        QVERIFY2(end - warm <= AllowedGrowthMb,
                 qPrintable(
                     QStringLiteral("grew by %1 MB, more than %2 bytes a tick").arg(end - warm).arg(LeakBytesPerTick)));
#endif
    }
};

int main(int argc, char *argv[])
{
    QTemporaryDir home; // the start writes a desktop entry: keep it off the real desktop
    qputenv("HOME", home.path().toUtf8());
    SelectMediaBackend();
    QApplication app(argc, argv);
    SoakTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "SoakTest.moc"
