// The cue player on the real gstreamer backend. Headless machines have no audio device; the backend's
// automatic sink then plays into a silent sink in real time, so ends and stops behave as with sound.
//
// fixtures/short.mp3 is half a second of a 660 Hz tone, 22050 Hz mono at 32 kbit/s, made with (one line):
//   gst-launch-1.0 audiotestsrc wave=sine freq=660 volume=0.3 samplesperbuffer=1102 num-buffers=10
//     ! audio/x-raw,rate=22050,channels=1 ! audioconvert
//     ! lamemp3enc target=bitrate bitrate=32 cbr=true ! filesink location=short.mp3

#include "gui/draw/CuePlayer.h"
#include "PermissionBits.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

class CuePlayerTest : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;

    QString Fixture() const { return QFINDTESTDATA("fixtures/short.mp3"); }

    // Copies the fixture under a cue's own (Chinese) name, as the music folder holds them.
    QString Cue(const QString &name) const
    {
        const QString path = FDir.filePath(name);
        QFile::remove(path);
        if (!QFile::copy(Fixture(), path))
            qFatal("cannot copy the fixture");
        return path;
    }

    QString WriteFile(const QString &name, const QByteArray &bytes) const
    {
        const QString path = FDir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    static QString PlayError(TCuePlayer &player, const QString &path)
    {
        try {
            player.Play(path);
        } catch (const ECuePlayError &e) {
            return QString::fromStdString(e.what());
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        QVERIFY(!Fixture().isEmpty());
    }

    void unplayableFilesRaiseAndLeaveNoCueOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // what stands at the path: nothing, a file or a folder
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        const QString notMp3 = "不是可以播放的 MP3 文件";
        QTest::newRow("missing") << "运行程序.mp3"
                                 << "nothing" << QByteArray() << "文件不存在";
        QTest::newRow("empty") << "空.mp3"
                               << "file" << QByteArray() << notMp3;
        QTest::newRow("text") << "文字.mp3"
                              << "file" << QByteArray("just some words\n") << notMp3;
        QTest::newRow("one sync byte") << "一字节.mp3"
                                       << "file" << QByteArray("\xFF", 1) << notMp3;
        QTest::newRow("folder") << "目录.mp3"
                                << "folder" << QByteArray() << notMp3;
    }

    void unplayableFilesRaiseAndLeaveNoCueOpen()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QString path = FDir.filePath(name);
        if (kind == "file")
            path = WriteFile(name, content);
        else if (kind == "folder")
            QVERIFY(QDir(FDir.path()).mkpath(name));

        TCuePlayer player;
        QSignalSpy ended(&player, &TCuePlayer::endedNaturally);
        player.Play(Cue("抽奖进行中.mp3")); // an open, sounding cue that the failure must close
        QVERIFY(player.IsPlaying());

        const QString message = PlayError(player, path);
        QCOMPARE(message, QStringLiteral("无法播放音乐文件 %1：%2").arg(path, reason));
        QVERIFY(!player.IsPlaying());
        QVERIFY(player.Source().isEmpty());
        QVERIFY(!ended.wait(1000)); // the closed cue does not report an end either
        player.Stop();              // nothing open: does nothing
        QVERIFY(!player.IsPlaying());
    }

    void unreadableFileRaises()
    {
        TCuePlayer player;
        const QString locked = Cue("锁住.mp3");
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        const TPermissionBitsBind bitsBind; // root too
        QFile probe(locked);
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("this user reads a file without read permission (root that cannot give up that right)");
        QCOMPARE(PlayError(player, locked), QStringLiteral("无法播放音乐文件 %1：无法读取").arg(locked));
        QVERIFY(player.Source().isEmpty());
    }

    void anId3TagCountsAsMp3()
    {
        // A tag in front of the frames, as most encoders write one.
        QFile fixture(Fixture());
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QByteArray tag("ID3\x04\x00\x00\x00\x00\x00\x00", 10);
        const QString path = WriteFile("展示中奖名单.mp3", tag + fixture.readAll());
        TCuePlayer player;
        QSignalSpy ended(&player, &TCuePlayer::endedNaturally);
        player.Play(path);
        QCOMPARE(player.Source(), path);
        QVERIFY(ended.wait(5000));
    }

    void aDecoderErrorLaterIsKeptQuietlyAndTheNextCuePlays()
    {
        // Starts like an MPEG frame, so Play accepts it; the decoder gives up later, on its own time.
        QByteArray noise("\xFF\xFB", 2);
        for (int i = 0; i < 4000; ++i)
            noise += char((i * 37 + 11) % 251);
        const QString bad = WriteFile("坏.mp3", noise);
        TCuePlayer player;
        QSignalSpy ended(&player, &TCuePlayer::endedNaturally);
        player.Play(bad);
        QTRY_VERIFY_WITH_TIMEOUT(!player.LastError().isEmpty(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!player.IsPlaying(), 2000);
        QVERIFY(player.Source().isEmpty());
        QVERIFY(ended.isEmpty());

        player.Play(Cue("运行程序.mp3"));
        QVERIFY(ended.wait(5000));
    }

    // The players live in a thread of their own: a player hanging in the media backend (here: that
    // thread held up) never holds up the window; once free, the last play sounds and ends.
    void aHangingPlayerNeverHoldsUpTheWindow()
    {
        TCuePlayer player;
        QSignalSpy ended(&player, &TCuePlayer::endedNaturally);
        QVERIFY(player.PlayerThread() != QThread::currentThread());
        std::atomic<bool> held{false}, release{false};
        QObject probe;
        probe.moveToThread(player.PlayerThread());
        QMetaObject::invokeMethod(
            &probe,
            [&] {
                held = true;
                while (!release)
                    QThread::msleep(5);
            },
            Qt::QueuedConnection);
        QTRY_VERIFY(held);
        const QString first = Cue("抽奖进行中.mp3"), second = Cue("抽奖停止.mp3");
        player.Play(first);
        player.Stop();
        player.Play(second);
        QVERIFY(player.IsPlaying());
        QCOMPARE(player.Source(), second);
        QTest::qWait(50);  // the window's own events go on meanwhile
        QVERIFY(!release); // nothing above waited for the players' thread
        release = true;
        QVERIFY(ended.wait(5000));
        QCOMPARE(ended.count(), 1);
        QVERIFY(!player.IsPlaying());
    }

    void aCueThatPlaysToItsEndReportsItOnce()
    {
        TCuePlayer player;
        QSignalSpy ended(&player, &TCuePlayer::endedNaturally);
        const QString path = Cue("抽奖停止.mp3");
        QElapsedTimer playing;
        playing.start();
        player.Play(path);
        QVERIFY(player.IsPlaying());
        QCOMPARE(player.Source(), path);
        QVERIFY(ended.wait(5000));
        // The whole half second sounded: an end after the first block of sound is no natural end.
        QVERIFY2(playing.elapsed() >= 400, qPrintable(QString::number(playing.elapsed())));
        QTest::qWait(500);
        QCOMPARE(ended.count(), 1);
        QVERIFY(!player.IsPlaying());
        QVERIFY(player.LastError().isEmpty());
    }

    void aCueStartedAgainOnItsEndLoops()
    {
        // The rolling cue's loop: the receiver plays the same file again from the end report.
        TCuePlayer player;
        const QString path = Cue("抽奖进行中.mp3");
        int ends = 0;
        connect(&player, &TCuePlayer::endedNaturally, &player, [&] {
            if (++ends < 3)
                player.Play(path);
        });
        player.Play(path);
        QTRY_COMPARE_WITH_TIMEOUT(ends, 3, 10000);
        QVERIFY(!player.IsPlaying());
    }

    void stoppedOrReplacedCuesDoNotReportAnEnd_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("stop at once") << false << 0;
        QTest::newRow("stop while sounding") << false << 150;
        QTest::newRow("replace at once") << true << 0;
        QTest::newRow("replace while sounding") << true << 150;
    }

    void stoppedOrReplacedCuesDoNotReportAnEnd()
    {
        QFETCH(bool, replace);
        QFETCH(int, delayMs);
        TCuePlayer player;
        QSignalSpy ended(&player, &TCuePlayer::endedNaturally);
        player.Play(Cue("抽奖进行中.mp3"));
        QTest::qWait(delayMs);
        QVERIFY(player.IsPlaying());
        if (replace) {
            const QString second = Cue("抽奖停止.mp3");
            QElapsedTimer sinceSecond;
            sinceSecond.start();
            player.Play(second);
            QCOMPARE(player.Source(), second);
            QVERIFY(player.IsPlaying());
            // Only the second cue's end is reported, and no sooner than it can have played through.
            QVERIFY(ended.wait(5000));
            QVERIFY2(sinceSecond.elapsed() >= 400, qPrintable(QString::number(sinceSecond.elapsed())));
            QTest::qWait(800);
            QCOMPARE(ended.count(), 1);
        } else {
            player.Stop();
            QVERIFY(!player.IsPlaying());
            QVERIFY(player.Source().isEmpty());
            QVERIFY(!ended.wait(1500));
        }
    }
};

int main(int argc, char *argv[])
{
    SelectMediaBackend();
    QApplication app(argc, argv);
    CuePlayerTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "CuePlayerTest.moc"
