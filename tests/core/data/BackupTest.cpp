// Copies of the database before clearings, and putting one back: a copy is an enciphered database that
// opens with the program's key and holds the data of its moment, also while an import is half done; the
// newest copies are kept; a restore brings the data back through the kept connection.

#include "TestSupport.h"

#include "QueryHelpers.h"
#include "core/data/Backup.h"
#include "core/data/DrawRecord.h"
#include "core/data/LuckyHelper.h"
#include "core/people/NameLogic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sqlcipher/sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class BackupTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        Provision();
        ASSERT_TRUE(InsertPrize("一等奖", 2, 1, "", "", 1));
        for (const char *name : {"甲", "乙", "丙"})
            ASSERT_TRUE(InsertName(QString::fromUtf8(name)));
        Exec("update tb_Name set PrizeID = 1 where Title = '乙'");
    }
    QString BackupDir() const { return Dir() + QString::fromUtf8("Data/备份/"); }
    QStringList BackupFiles() const { return QDir(BackupDir()).entryList(QDir::Files, QDir::Name); }

    // Opens a copy as another program would, with the program's key, and reads one number.
    static qint64 RawNumber(const QString &path, const char *sql)
    {
        sqlite3 *db = RawOpen(path);
        sqlite3_stmt *stmt = nullptr;
        qint64 value = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return value;
    }
    static QString IntegrityOf(const QString &path)
    {
        sqlite3 *db = RawOpen(path);
        sqlite3_stmt *stmt = nullptr;
        QString result;
        if (sqlite3_prepare_v2(db, "pragma integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return result;
    }
    QStringList Rows()
    {
        return Column("select id || ':' || Title || ':' || ifnull(PrizeID, '') from tb_Name order by id");
    }
};

} // namespace

TEST_F(BackupTest, ACopyIsEncipheredOpensWithTheKeyAndIsListed)
{
    EXPECT_FALSE(QFileInfo::exists(BackupDir())); // nothing made until a copy is taken
    QString path;
    ASSERT_EQ(BackupDatabase(&path), QString());
    EXPECT_EQ(QFileInfo(path).absolutePath() + '/', BackupDir());
    EXPECT_TRUE(BackupTime(QFileInfo(path).fileName()).isValid()) << path.toStdString();
    EXPECT_EQ(BackupFiles(), QStringList{QFileInfo(path).fileName()}); // no side file left

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.read(16).startsWith("SQLite format 3"));
    sqlite3 *plain = RawOpen(path, nullptr);
    EXPECT_EQ(RawExec(plain, "select count(*) from sqlite_master"), SQLITE_NOTADB);
    sqlite3_close(plain);
    EXPECT_EQ(IntegrityOf(path), "ok");
    EXPECT_EQ(RawNumber(path, "select count(*) from tb_Name"), 3);

    const std::vector<TBackupInfo> list = ListBackups();
    ASSERT_EQ(list.size(), size_t(1));
    EXPECT_EQ(list[0].path, path);
    EXPECT_EQ((std::vector<int>{list[0].names, list[0].prizes, list[0].winners}), (std::vector<int>{3, 1, 1}));
}

TEST_F(BackupTest, TheNewestCopiesAreKept)
{
    QStringList made;
    for (int i = 0; i < KeptBackups + 2; ++i) {
        QString path;
        ASSERT_EQ(BackupDatabase(&path), QString());
        made << QFileInfo(path).fileName();
    }
    EXPECT_EQ(made.size(), QSet<QString>(made.begin(), made.end()).size()); // each copy its own name
    EXPECT_EQ(BackupFiles(), made.mid(2));
    const std::vector<TBackupInfo> list = ListBackups();
    ASSERT_EQ(list.size(), size_t(KeptBackups));
    EXPECT_EQ(QFileInfo(list.front().path).fileName(), made.back()); // newest first
    // A file of the operator's own in the folder is neither listed nor removed.
    QFile own(BackupDir() + "说明.txt");
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    ASSERT_EQ(BackupDatabase(), QString());
    EXPECT_TRUE(QFileInfo::exists(own.fileName()));
    EXPECT_EQ(ListBackups().size(), size_t(KeptBackups));
}

// An import lets messages run between its lines, so a clearing (and its copy) can come in the middle of
// it: the copy holds every participant stored so far, and the import goes on to store every line.
TEST_F(BackupTest, ACopyTakenWhileAnImportRunsHoldsWhatItStoredSoFar)
{
    QStringList lines;
    for (int i = 0; i < 1200; ++i)
        lines << QStringLiteral("人员%1").arg(i);
    int line = 0;
    int storedAtCopy = -1;
    QString path;
    TImportCounts counts;
    ImportLines(lines, counts, [&] {
        if (++line == 701) { // past the first commit of 500, and 200 rows into the next chunk
            storedAtCopy = StoredCount();
            ASSERT_EQ(BackupDatabase(&path), QString());
        }
    });
    EXPECT_EQ(storedAtCopy, 3 + 700);
    EXPECT_EQ(IntegrityOf(path), "ok");
    EXPECT_EQ(RawNumber(path, "select count(*) from tb_Name"), storedAtCopy);
    EXPECT_EQ(counts.Saved, 1200);
    EXPECT_EQ(counts.Lost, 0);
    EXPECT_EQ(StoredCount(), 3 + 1200);
    EXPECT_EQ(RawNumber(DbPath(), "select count(*) from tb_Name"), 3 + 1200); // committed for everyone
    EXPECT_TRUE(FShownErrors.isEmpty()) << FShownErrors.join('\n').toStdString();
}

// "清空全部名单" answered Yes by mistake: the copy taken before it brings every row back as it was, the
// state before the restore is copied too, and the record of the evening keeps its entries.
TEST_F(BackupTest, ARestoreBringsTheRowsBackThroughTheKeptConnection)
{
    ASSERT_TRUE(AppendDrawRecord(RecordKind::Draw, QString::fromUtf8("一等奖"), 1, 3, QString::fromUtf8("乙")));
    const QStringList before = Rows();
    QString path;
    ASSERT_EQ(BackupDatabase(&path), QString());
    ASSERT_TRUE(DeleteAllNames());
    ASSERT_TRUE(AppendDrawRecord(RecordKind::ClearNames));
    const TDataStamp cleared = DataStamp();

    ASSERT_EQ(RestoreBackup(path), QString());
    EXPECT_EQ(Rows(), before);
    EXPECT_FALSE(DataStamp() == cleared);
    EXPECT_EQ(Column("select Kind from tb_DrawRecord order by id"), (QStringList{"抽奖", "清空全部名单", "恢复备份"}));
    EXPECT_EQ(ListBackups().size(), size_t(2));
    EXPECT_EQ(ListBackups()[0].names, 0);                              // the state before the restore: the list cleared
    EXPECT_EQ(RawNumber(DbPath(), "select count(*) from tb_Name"), 3); // what other programs see
    EXPECT_EQ(IntegrityOf(DbPath()), "ok");
    EXPECT_TRUE(FShownErrors.isEmpty()) << FShownErrors.join('\n').toStdString();
}

TEST_F(BackupTest, ARestoreThatCannotBeDoneChangesNothing)
{
    QString good;
    ASSERT_EQ(BackupDatabase(&good), QString());
    Exec("delete from tb_Name where Title = '甲'");
    const QStringList before = Rows();

    // A copy in the folder made by hand: its bytes, or a database made with a key and statements.
    int made = 0;
    const auto copyOf = [&](const QByteArray &bytes, const char *key = nullptr, const char *sql = nullptr) {
        const QString path =
            BackupDir() + QStringLiteral("Data_2001-01-%1_000000-000.dll").arg(++made + 2, 2, 10, QChar('0'));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        if (sql) {
            sqlite3 *db = RawOpen(path, key);
            EXPECT_EQ(RawExec(db, sql), SQLITE_OK);
            sqlite3_close(db);
        }
        EXPECT_FALSE(BackupProblem(path).isEmpty()) << path.toStdString();
        return RestoreBackup(path);
    };
    const char *tables = "create table tb_Name(id integer primary key, Title text, PicName text, PrizeID integer);"
                         "create table tb_Prize(id integer primary key, Title text, AllNum integer, PerNum integer,"
                         " PrizeTitle text, PicName text, Sort integer);";
    struct Case {
        const char *what;
        std::function<QString()> restore;
    };
    const Case cases[] = {
        {"a file that is no database",
         [&] {
             const QString bad = BackupDir() + "Data_2001-01-01_000000-000.dll";
             QFile f(bad);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(4096, 'x'));
             f.close();
             return RestoreBackup(bad);
         }},
        {"an empty file", [&] { return copyOf({}); }},
        {"a database with the program's key that holds something else",
         [&] { return copyOf({}, "Rm4$wqe", "create table t(x); insert into t values (1);"); }},
        {"the program's tables without the view", [&] { return copyOf({}, "Rm4$wqe", tables); }},
        {"the program's tables under another key", [&] { return copyOf({}, "other", tables); }},
        {"a missing file", [&] { return RestoreBackup(BackupDir() + "Data_2001-01-02_000000-000.dll"); }},
        {"an import still running",
         [&] {
             TSQLiteBatch batch;
             return RestoreBackup(good);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.restore().isEmpty());
        EXPECT_EQ(Rows(), before);
        EXPECT_EQ(Column("select count(*) from vb_Prize_HadNum"), QStringList{"1"}); // the tables are all there
    }
    // The copies that cannot be read are listed without counts, with the reason.
    int unreadable = 0;
    for (const TBackupInfo &b : ListBackups()) {
        if (b.path.contains("Data_2001-"))
            unreadable += b.names == -1 && !b.problem.isEmpty();
    }
    EXPECT_EQ(unreadable, made + 1);
    EXPECT_EQ(BackupProblem(good), QString());
}

// A restore is one step: what the database is to become (the copy's data and the whole record of the
// evening with the restore's own line) is put together aside and then replaces the content at once. The
// copy taken before it gives back what that copy holds, and nothing is left beside the copies.
TEST_F(BackupTest, ARestoreKeepsTheWholeRecordAndTheCopyBeforeItUndoesIt)
{
    Exec("create table if not exists tb_Absent(NameID integer primary key, Time text)");
    Exec("insert into tb_Absent(NameID, Time) values (1, '')");
    ASSERT_TRUE(AppendDrawRecord(RecordKind::Draw, QString::fromUtf8("一等奖"), 1, 3, QString::fromUtf8("乙")));
    const QStringList first = Rows();
    QString path;
    ASSERT_EQ(BackupDatabase(&path), QString());
    ASSERT_TRUE(DeleteAllNames());
    ASSERT_TRUE(AppendDrawRecord(RecordKind::ClearNames));
    Exec("delete from tb_Absent");

    ASSERT_EQ(RestoreBackup(path), QString());
    EXPECT_EQ(Rows(), first);
    EXPECT_EQ(Column("select NameID from tb_Absent"), QStringList{"1"});
    // The copy taken before the restore, newest: the list cleared. Put back, it gives that state again.
    ASSERT_EQ(ListBackups().size(), size_t(2));
    EXPECT_EQ(ListBackups()[0].names, 0);
    ASSERT_EQ(RestoreBackup(ListBackups()[0].path), QString());
    EXPECT_EQ(Rows(), QStringList());
    EXPECT_EQ(Column("select count(*) from tb_Absent"), QStringList{"0"});
    // And the copy before that one brings the first state back once more.
    ASSERT_EQ(RestoreBackup(ListBackups()[0].path), QString());
    EXPECT_EQ(Rows(), first);

    EXPECT_EQ(Column("select Kind from tb_DrawRecord order by id"),
              (QStringList{"抽奖", "清空全部名单", "恢复备份", "恢复备份", "恢复备份"}));
    for (const QString &name : BackupFiles())
        EXPECT_TRUE(BackupTime(name).isValid()) << name.toStdString(); // no side file left
    EXPECT_EQ(IntegrityOf(DbPath()), "ok");
    EXPECT_TRUE(FShownErrors.isEmpty()) << FShownErrors.join('\n').toStdString();
}

// A disk that fills while a copy is written (the process may write only so much): the copy fails, says
// so, and leaves nothing in the folder, neither the copy nor a journal beside it; a restore that cannot
// copy the state before it changes nothing.
TEST_F(BackupTest, AFailedCopyLeavesNothingBehind)
{
    QString good;
    ASSERT_EQ(BackupDatabase(&good), QString());
    Exec("insert into tb_Name(Title) with recursive c(x) as (select 1 union all select x + 1 from c where x < 4000)"
         " select '参选人' || x || '" +
         QString(40, QChar(0x4E00)) + "' from c");
    const QStringList before = Rows();
    CloseDatabases();
    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        SetSqlErrorDisplay([](const QString &) {});
        const char failed[2] = {char(!BackupDatabase().isEmpty()), char(!RestoreBackup(good).isEmpty())};
        (void)!::write(result[1], failed, sizeof failed);
        ::_exit(0);
    }
    char failed[2] = {0, 0};
    ASSERT_EQ(::read(result[0], failed, sizeof failed), static_cast<ssize_t>(sizeof failed));
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(failed[0]);
    EXPECT_TRUE(failed[1]);
    EXPECT_EQ(BackupFiles(), QStringList{QFileInfo(good).fileName()});
    EXPECT_EQ(Rows(), before);
}
