// Works the real windows against a program folder until it is killed, logging what it knows to be
// committed; and, after a kill, checks the folder. Used by crash_test.sh, which kills it at random.
//
//   crash_driver draw <folder> <log>       draws with Space on the draw screen, rewriting settings between stops
//   crash_driver import <folder> <log>     pastes a long list into the import window and imports it
//   crash_driver generate <folder> <log>   generates a long range of numbers
//   crash_driver restore <folder> <log>    puts two copies back in turn, over and over
//   crash_driver check <folder> <log>      exits 0 when the folder is sound, else prints why and exits 1
//   crash_driver seed <folder> <sql>       provisions the folder and runs the statements

#include "QueryHelpers.h"
#include "core/common/DataFolder.h"
#include "core/data/Backup.h"
#include "core/data/DrawRecord.h"
#include "core/data/SqliteHelper.h"
#include "core/settings/IniHelper.h"
#include "gui/FindControl.h"
#include "gui/draw/CuePlayer.h"
#include "gui/draw/MainFrm.h"
#include "gui/people/CreateNumFrm.h"
#include "gui/people/NameImportFrm.h"
#include "gui/widgets/BaseHelper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextStream>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

constexpr int PerDraw = 7;
const QString Ini = QStringLiteral("Data/Config.ini");
constexpr int SettingKeys = 20;

// Appends one line and hands it to the kernel at once: what was written survives the process's death.
void Log(int fd, const QString &line)
{
    const QByteArray bytes = (line + '\n').toUtf8();
    if (write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size())
        std::abort();
}

void Wait(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

int Draw(int fd)
{
    TFrmMain frm;
    frm.show();
    Wait(50);
    QTest::keyClick(&frm, Qt::Key_Space); // plans the prize
    for (int round = 1;; ++round) {
        QTest::keyClick(&frm, Qt::Key_Space); // roll
        Wait(110);                            // at least one tick of the rolling timer
        QTest::keyClick(&frm, Qt::Key_Space); // stop: the names on screen are recorded
        // Committed now: every winner so far, as the log's promise.
        Log(fd, "winners " + QueryColumn("select id from tb_Name where PrizeID is not null order by id").join(','));
        // Settings rewritten between stops, one key and twenty at once, as the windows do.
        WriteIniString("Main", "Round", QString::number(round), Ini);
        TIniValues values;
        for (int k = 0; k < SettingKeys; ++k)
            values.emplace_back(QStringLiteral("Key%1").arg(k), QStringLiteral("%1-%2").arg(round).arg(k));
        WriteIniStrings("Main", values, Ini);
        Log(fd, "round " + QString::number(round));
        Wait(5);
    }
}

QString ParticipantCount()
{
    return QueryColumn("select count(*) from tb_Name").value(0);
}

// One press of an import's or the generator's button between two log lines: a log that ends with
// "storing" says the kill came while the press was at work, and the count before it.
void Store(int fd, const std::function<void()> &press)
{
    Log(fd, "storing " + ParticipantCount());
    press();
    Log(fd, "stored " + ParticipantCount());
}

int Import(int fd)
{
    TfrmNameImport frm;
    QStringList lines;
    for (int i = 0; i < 30000; ++i)
        lines << (i % 20 == 0 ? QStringLiteral("员工%1").arg(i / 2) : QStringLiteral("员工%1").arg(i));
    Find<QPlainTextEdit>(frm, "mmName")->setPlainText(lines.join('\n'));
    frm.show();
    for (;;)
        Store(fd, [&] { frm.btnImportClick(); });
}

int Generate(int fd)
{
    TfrmCreateNum frm;
    Find<TDigitEdit>(frm, "edtStartNum")->setText("1");
    Find<TDigitEdit>(frm, "edtEndNum")->setText("100000");
    frm.show();
    for (;;)
        Store(fd, [&] { frm.btnOKClick(); });
}

int Fail(const QString &why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    return 1;
}

// Two states of the evening, each kept as a copy: A without winners, B with one stop of PerDraw; the
// record holds RecordLines stops. Then A and B are put back in turn, A first, for as long as it runs.
constexpr int RecordLines = 40;

int Restore(int fd)
{
    const QString dir = DataFolder::ProgramDir();
    QString made;
    if (!BackupDatabase(&made).isEmpty() || !QFile::rename(made, dir + "A.dll"))
        return Fail("no copy A");
    if (!ExecuteSQL(QStringLiteral("update tb_Name set PrizeID = 1 where id <= %1").arg(PerDraw)))
        return Fail("no winners");
    for (int i = 1; i <= RecordLines; ++i)
        if (!AppendDrawRecord(RecordKind::Draw, "一等奖", i, 100, "x"))
            return Fail("no record");
    if (!BackupDatabase(&made).isEmpty() || !QFile::rename(made, dir + "B.dll"))
        return Fail("no copy B");
    Log(fd, "ready");
    for (int restores = 1;; ++restores) {
        if (const QString problem = RestoreBackup(dir + (restores % 2 ? "A.dll" : "B.dll")); !problem.isEmpty())
            return Fail(problem);
        Log(fd, "restores " + QString::number(restores));
    }
}

// After a kill in Restore: the record holds every line it had, each restore that finished and at most one
// more, and the data is that of the copy its last restore line tells of: never the copy's data with the
// record of before, nor the old data with the restore's line.
int CheckRestore(const QStringList &log)
{
    if (!log.contains("ready"))
        return 0; // killed while making the copies
    int logged = 0;
    for (const QString &line : log)
        if (line.startsWith("restores "))
            logged = line.mid(9).toInt();
    const int stops =
        QueryCount(QStringLiteral("select count(*) from tb_DrawRecord where Kind = '%1'").arg(RecordKind::Draw));
    const int restores = QueryCount(
        QStringLiteral("select count(*) from tb_DrawRecord where Kind = '%1'").arg(RecordKind::RestoreBackup));
    if (stops != RecordLines)
        return Fail(QStringLiteral("the record lost lines: %1 stops of %2").arg(stops).arg(RecordLines));
    if (restores != logged && restores != logged + 1)
        return Fail(QStringLiteral("the record tells of %1 restores, %2 were done").arg(restores).arg(logged));
    if (QueryCount("select count(*) from tb_DrawRecord") != QueryCount("select max(id) from tb_DrawRecord"))
        return Fail("the record has gaps");
    const int winners = QueryCount("select count(*) from tb_Name where PrizeID is not null");
    const int expected = restores % 2 ? 0 : PerDraw; // A after an odd number of restores; B before the first
    if (winners != expected)
        return Fail(QStringLiteral("%1 winners after %2 restores (the data and the record disagree)")
                        .arg(winners)
                        .arg(restores));
    std::printf("restores %d record %d\n", restores, QueryCount("select count(*) from tb_DrawRecord"));
    return 0;
}

int Check(const QString &logPath)
{
    if (QueryColumn("PRAGMA integrity_check") != QStringList{"ok"})
        return Fail("integrity_check: " + QueryColumn("PRAGMA integrity_check").join(' '));

    // Names stay unique however the import or the generator was cut short.
    if (QueryColumn("select count(*) from tb_Name") != QueryColumn("select count(distinct lower(Title)) from tb_Name"))
        return Fail("a participant is stored twice");

    // Every stop wholly or not at all; no committed winner lost.
    const QStringList winners = QueryColumn("select id from tb_Name where PrizeID is not null order by id");
    if (winners.size() % PerDraw != 0)
        return Fail(QStringLiteral("%1 winners: a stop was recorded in part").arg(winners.size()));
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return Fail("no log");
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n');
    if (lines.contains("restore"))
        return CheckRestore(lines);
    QString lastWinners;
    int lastRound = 0;
    QString lastStore; // the last "storing" or "stored" line
    for (const QString &line : lines) {
        if (line.startsWith("winners "))
            lastWinners = line.mid(8);
        else if (line.startsWith("round "))
            lastRound = line.mid(6).toInt();
        else if (line.startsWith("stor"))
            lastStore = line;
    }
    const QSet<QString> now(winners.begin(), winners.end());
    for (const QString &id : lastWinners.split(',', Qt::SkipEmptyParts))
        if (!now.contains(id))
            return Fail("committed winner lost: id " + id);

    // The settings file is whole: every key there, each from one round, never behind the log.
    if (QFile::exists(DataFolder::ProgramDir() + Ini)) {
        const int round = ReadIniInteger("Main", "Round", -1, Ini);
        if (round < lastRound)
            return Fail(QStringLiteral("settings file behind: round %1 after %2 was logged").arg(round).arg(lastRound));
        const QString first = ReadIniString("Main", "Key0", "", Ini);
        if (lastRound > 0 && first.isEmpty())
            return Fail("settings file lost its keys");
        for (int k = 0; k < SettingKeys && !first.isEmpty(); ++k) {
            const QString value = ReadIniString("Main", QStringLiteral("Key%1").arg(k), "", Ini);
            if (value != QStringLiteral("%1-%2").arg(first.section('-', 0, 0)).arg(k))
                return Fail("settings file mixed or cut: Key" + QString::number(k) + "=" + value);
        }
    }
    // What the kill interrupted, for the test's summary: "cut 1" when it came while a press was storing
    // participants, some of them already committed.
    const bool cut =
        lastStore.startsWith("storing ") && ParticipantCount().toLongLong() > lastStore.mid(8).toLongLong();
    std::printf("winners %lld participants %s round %d cut %d\n", static_cast<long long>(winners.size()),
                qPrintable(ParticipantCount()), lastRound, cut ? 1 : 0);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4)
        return Fail("usage: crash_driver draw|import|generate|check <folder> <log>");
    const QString mode = QString::fromUtf8(argv[1]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    SelectMediaBackend();
    QApplication app(argc, argv);
    DataFolder::SetProgramDir(QString::fromUtf8(argv[2]));
    DialogSeam::SetCapturing(true); // every question is answered No, every box recorded
    SetSqlErrorDisplay([](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });

    if (mode == "check") {
        const int rc = Check(QString::fromUtf8(argv[3]));
        CloseDatabases(); // as the program does at exit
        return rc;
    }
    if (const QString problem = ProvisionDataFolder(); !problem.isEmpty())
        return Fail(problem);
    if (mode == "seed") {
        // The cues the draw screen plays: without them a draw stops before it records anything.
        const QString cue = QStringLiteral(LUCKY_SOURCE_DIR "/tests/gui/draw/fixtures/short.mp3");
        for (const char *name : {"运行程序.mp3", "抽奖进行中.mp3", "抽奖停止.mp3", "展示中奖名单.mp3"})
            QFile::copy(cue, DataFolder::ProgramDir() + "Data/抽奖音乐/" + QString::fromUtf8(name));
        int rc = 0;
        for (const QString &sql : QString::fromUtf8(argv[3]).split(';', Qt::SkipEmptyParts))
            if (!sql.trimmed().isEmpty() && !ExecuteSQL(sql))
                rc = 1;
        CloseDatabases();
        return rc;
    }
    const QByteArray logPath = argv[3];
    const int fd = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (mode == "draw")
        return Draw(fd);
    if (mode == "restore") {
        Log(fd, "restore");
        return Restore(fd);
    }
    if (mode == "import")
        return Import(fd);
    if (mode == "generate")
        return Generate(fd);
    return Fail("unknown mode " + mode);
}
