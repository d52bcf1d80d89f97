// The kept connection: reused while the file stays the same, opened again when it is replaced;
// batches run many operations in one transaction and commit in chunks.

#include "TestSupport.h"

#include "core/data/LuckyHelper.h"
#include "core/data/SqliteHelper.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <thread>

#include <sqlcipher/sqlite3.h>

namespace {

class Connection : public ProgramFolderTest {
protected:
    // A complete second database with one participant, made beside the live one.
    QString MakeOtherDatabase(const QString &title)
    {
        const QString path = Dir() + "other.dll";
        QFile::remove(path);
        EXPECT_EQ(CreateDatabase(path), QString());
        sqlite3 *db = RawOpen(path);
        EXPECT_EQ(RawExec(db, ("insert into tb_Name(Title) values('" + title + "')").toUtf8().constData()), SQLITE_OK);
        sqlite3_close(db);
        return path;
    }

    int RawCount(const char *table)
    {
        sqlite3 *db = RawOpen(DbPath());
        sqlite3_stmt *stmt = nullptr;
        const QByteArray sql = QByteArray("select count(*) from ") + table;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        const int n = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return n;
    }
};

} // namespace

TEST_F(Connection, DatabaseRenamedOverThePathIsReadByTheNextOperation)
{
    Provision();
    Exec("insert into tb_Name(Title) values('old')");
    EXPECT_EQ(Column("select Title from tb_Name"), QStringList{"old"});

    const QString other = MakeOtherDatabase("new");
    ASSERT_EQ(std::rename(other.toUtf8().constData(), DbPath().toUtf8().constData()), 0);
    EXPECT_EQ(Column("select Title from tb_Name"), QStringList{"new"});
    Exec("insert into tb_Name(Title) values('more')");
    EXPECT_EQ(RawCount("tb_Name"), 2);
}

TEST_F(Connection, DatabaseCopiedOntoTheSameFileIsReadByTheNextOperation)
{
    Provision();
    Exec("insert into tb_Name(Title) values('old')");
    EXPECT_EQ(Column("select Title from tb_Name"), QStringList{"old"});

    // Overwrite in place, as cp does: same inode, other bytes (and another cipher salt).
    QFile source(MakeOtherDatabase("copied"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile target(DbPath());
    ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
    target.write(source.readAll());
    target.close();

    EXPECT_EQ(Column("select Title from tb_Name"), QStringList{"copied"});
}

TEST_F(Connection, NothingIsWrittenIntoARemovedFile)
{
    Provision();
    Exec("insert into tb_Name(Title) values('a')");
    ASSERT_TRUE(QFile::remove(DbPath()));

    // The path now holds a new, empty database: the write fails visibly instead of vanishing.
    EXPECT_FALSE(InsertName("b"));
    ASSERT_EQ(FShownErrors.size(), 1);
    EXPECT_TRUE(FShownErrors[0].endsWith("no such table: tb_Name")) << FShownErrors[0].toStdString();
}

TEST_F(Connection, BatchCommitsInChunksAndAtItsEnd)
{
    Provision();
    {
        TSQLiteBatch batch(DataFolder::DatabaseFile, 500);
        for (int i = 0; i < 1200; ++i) {
            ASSERT_TRUE(InsertName(QString::number(i)));
            batch.RowDone();
            if (i == 1099) {
                EXPECT_EQ(RawCount("tb_Name"), 1000); // two chunks are already safe on disk
            }
        }
    }
    EXPECT_EQ(RawCount("tb_Name"), 1200);
    EXPECT_TRUE(FShownErrors.isEmpty());
}

TEST_F(Connection, BatchRollbackDropsTheOpenChunkOnly)
{
    Provision();
    TSQLiteBatch batch(DataFolder::DatabaseFile, 2);
    InsertName("a");
    InsertName("b");
    batch.Commit();
    InsertName("c");
    EXPECT_TRUE(NameExists("c")); // the batch sees its own rows
    batch.Rollback();
    InsertName("d");
    EXPECT_TRUE(batch.Commit());
    EXPECT_EQ(Column("select Title from tb_Name order by id"), (QStringList{"a", "b", "d"}));
}

TEST_F(Connection, BatchKeepsWhatWasDoneBeforeAnErrorEndedTheLoop)
{
    Provision();
    try {
        TSQLiteBatch batch;
        InsertName("a");
        InsertName("b");
        QueryTable("select * from tb_Missing"); // raises, as a failing duplicate check would
    } catch (const ESQLiteException &) {
    }
    EXPECT_EQ(RawCount("tb_Name"), 2);
}

TEST_F(Connection, NestedBatchKeepsItsOwnWorkApartFromTheOuterOne)
{
    Provision();
    {
        TSQLiteBatch outer; // an import, say
        InsertName("a");
        {
            TSQLiteBatch inner; // a stop that could not record all its names
            InsertName("b");
            inner.Rollback();
        }
        EXPECT_EQ(RawCount("tb_Name"), 0); // the outer batch has not committed yet
        {
            TSQLiteBatch inner; // a stop recorded in full is saved at once
            InsertName("c");
            EXPECT_TRUE(inner.Commit());
            EXPECT_EQ(RawCount("tb_Name"), 2);
            InsertName("d"); // more work after its commit, kept at its end
        }
        InsertName("e");
        outer.RowDone(); // the outer batch goes on as before
    }
    EXPECT_EQ(Column("select Title from tb_Name order by id"), QStringList({"a", "c", "d", "e"}));
}

TEST_F(Connection, StatementErrorInsideABatchKeepsTheOtherRows)
{
    Provision();
    {
        TSQLiteBatch batch;
        InsertName("a");
        EXPECT_FALSE(ExecuteSQL("insert into tb_Missing values(1)"));
        InsertName("b");
    }
    EXPECT_EQ(FShownErrors.size(), 1);
    EXPECT_EQ(RawCount("tb_Name"), 2);
}

// Another connection (the phone server's thread) writes and commits while a batch has read: the
// batch's write waits its turn instead of failing at once, and both writes stand.
TEST_F(Connection, ABatchWritesWhileAnotherConnectionCommits)
{
    Provision();
    std::atomic<int> otherResult{-1};
    std::thread other;
    {
        TSQLiteBatch batch;
        EXPECT_EQ(QueryTable("select count(*) from tb_Name")->FieldAsInteger(0), 0);
        other = std::thread([this, &otherResult] {
            sqlite3 *db = RawOpen(DbPath());
            sqlite3_busy_timeout(db, 5000);
            int rc = RawExec(db, "begin immediate");
            if (rc == SQLITE_OK)
                rc = RawExec(db, "insert into tb_Name(Title) values('手机')");
            if (rc == SQLITE_OK)
                rc = RawExec(db, "commit");
            otherResult = rc;
            sqlite3_close(db);
        });
        // Time for the other connection to reach its commit, where it waits for this batch's reading.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(InsertName("窗口"));
    }
    other.join();
    EXPECT_EQ(otherResult, SQLITE_OK);
    EXPECT_EQ(FShownErrors, QStringList());
    EXPECT_EQ(Column("select Title from tb_Name order by Title"), (QStringList{"手机", "窗口"}));
}

TEST_F(Connection, BatchThatCannotTakeTheLockLetsEachOperationReportItself)
{
    Provision();
    sqlite3 *other = RawOpen(DbPath());
    ASSERT_EQ(RawExec(other, "begin exclusive"), SQLITE_OK);
    {
        TSQLiteBatch batch;
        EXPECT_FALSE(InsertName("a"));
    }
    ASSERT_EQ(FShownErrors.size(), 1);
    EXPECT_TRUE(FShownErrors[0].contains("Error [5]")) << FShownErrors[0].toStdString();
    RawExec(other, "rollback");
    sqlite3_close(other);
    EXPECT_TRUE(InsertName("a"));
}
