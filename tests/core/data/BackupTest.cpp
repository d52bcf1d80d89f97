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

#include <sqlcipher/sqlite3.h>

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
    }
    // The copy that is no database is listed without counts.
    bool unreadableListed = false;
    for (const TBackupInfo &b : ListBackups())
        unreadableListed |= b.names == -1 && b.path.endsWith("Data_2001-01-01_000000-000.dll");
    EXPECT_TRUE(unreadableListed);
}
