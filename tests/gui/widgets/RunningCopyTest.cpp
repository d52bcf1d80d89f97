// One running copy per program folder: the second start of a folder finds the first and asks it to come
// forward, another folder is free, and a lock left by a killed copy is taken over.

#include "gui/widgets/RunningCopy.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

class RunningCopyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSecondStartOfAFolderAsksTheFirstToComeForward()
    {
        QTemporaryDir folder;
        TRunningCopy first(folder.path());
        QCOMPARE(first.Claim(), TRunningCopy::TClaim::First);
        QSignalSpy forward(&first, &TRunningCopy::comeForwardRequested);

        TRunningCopy second(folder.path());
        QCOMPARE(second.Claim(), TRunningCopy::TClaim::Second);
        // The second start is another process; here a thread of its own, while this one answers.
        std::atomic<int> answered = -1;
        std::thread ask([&] { answered = second.AskToComeForward(5000) ? 1 : 0; });
        QTRY_COMPARE(forward.count(), 1);
        QTRY_COMPARE(answered.load(), 1);
        ask.join();
    }

    void anotherFolderRunsOnItsOwn()
    {
        QTemporaryDir a, b;
        TRunningCopy first(a.path());
        TRunningCopy other(b.path());
        QCOMPARE(first.Claim(), TRunningCopy::TClaim::First);
        QCOMPARE(other.Claim(), TRunningCopy::TClaim::First);
        QVERIFY(TRunningCopy::ServerName(a.path()) != TRunningCopy::ServerName(b.path()));
        QCOMPARE(TRunningCopy::ServerName(a.path() + "/Data/.."), TRunningCopy::ServerName(a.path()));
    }

    void aLockLeftByAKilledCopyIsTakenOver()
    {
        QTemporaryDir folder;
        QProcess gone;
        gone.start("sleep", {"0"});
        QVERIFY(gone.waitForFinished());
        const qint64 deadPid = gone.processId() > 0 ? gone.processId() : 999999;
        QVERIFY(QDir().mkpath(folder.filePath("Data")));
        QFile lock(folder.filePath("Data/luckydraw.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(deadPid) + "\nluckydraw\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();

        TRunningCopy copy(folder.path());
        QCOMPARE(copy.Claim(), TRunningCopy::TClaim::First);
    }

    // Where no lock file can be made (here a file named Data stands in for a read-only folder), the first
    // start still listens, and a second start finds it and asks it forward instead of running beside it.
    void withoutALockFileTheSecondStartStillFindsTheFirst()
    {
        QTemporaryDir folder;
        QFile blocker(folder.filePath("Data"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        TRunningCopy first(folder.path());
        QCOMPARE(first.Claim(), TRunningCopy::TClaim::Unguarded);
        QSignalSpy forward(&first, &TRunningCopy::comeForwardRequested);

        TRunningCopy second(folder.path());
        QCOMPARE(second.Claim(), TRunningCopy::TClaim::Second);
        std::atomic<int> answered = -1;
        std::thread ask([&] { answered = second.AskToComeForward(5000) ? 1 : 0; });
        QTRY_COMPARE(forward.count(), 1);
        QTRY_COMPARE(answered.load(), 1);
        ask.join();
    }

    void nobodyAnswersWhenNoCopyRuns()
    {
        QTemporaryDir folder;
        TRunningCopy lonely(folder.path());
        QVERIFY(!lonely.AskToComeForward(300));
    }
};

QTEST_MAIN(RunningCopyTest)
#include "RunningCopyTest.moc"
