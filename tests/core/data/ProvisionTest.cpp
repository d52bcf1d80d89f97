#include "TestSupport.h"

#include "core/common/DataFolder.h"
#include "core/data/SqliteHelper.h"

#include <QDir>
#include <QFile>

#include <sqlcipher/sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Provisioning : public ProgramFolderTest {
protected:
    QString QueryPlan(const QString &sql)
    {
        QStringList lines;
        const auto t = QueryTable("explain query plan " + sql);
        for (; !t->Eof(); t->Next())
            lines << t->GetFieldValByName("detail");
        return lines.join('\n');
    }
};

} // namespace

TEST_F(Provisioning, FreshFolderGetsItsFoldersAndAnEncipheredDatabase)
{
    Provision();
    for (const char *dir : {"Data/奖品图片", "Data/背景图片", "Data/抽奖音乐"})
        EXPECT_TRUE(QDir(Dir() + QString::fromUtf8(dir)).exists()) << dir;

    QFile file(DbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.read(16).startsWith("SQLite format 3"));
    EXPECT_FALSE(QFile::exists(DbPath() + ".new"));

    // Without the key the file is unreadable.
    sqlite3 *plain = RawOpen(DbPath(), nullptr);
    EXPECT_EQ(RawExec(plain, "select count(*) from sqlite_master"), SQLITE_NOTADB);
    sqlite3_close(plain);

    EXPECT_EQ(Column("select name from sqlite_master where type in ('table', 'view', 'index') "
                     "and name not like 'sqlite%' order by name"),
              (QStringList{"ix_NameInfo_Group", "ix_NameInfo_LeftOut", "ix_NameInfo_WorkID", "ix_Name_LowerTitle",
                           "ix_Name_PrizeID", "ix_Name_Title", "ix_SignIn_Device", "tb_Absent", "tb_DrawPool",
                           "tb_DrawRecord", "tb_Name", "tb_NameInfo", "tb_Prize", "tb_PrizeRule", "tb_PrizeRuleGroup",
                           "tb_SignIn", "vb_Prize_HadNum"}));
}

TEST_F(Provisioning, SchemaKeepsItsColumnRules)
{
    Provision();
    Exec("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) values('一等奖', 2, 1, '', '', 1)");
    Exec("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) values('二等奖', 10, 5, 'x', '', 2)");
    Exec("insert into tb_Name(Title) values('张三')");
    Exec("insert into tb_Name(Title) values('李四')");
    Exec("update tb_Name set PrizeID = 2 where Title = '李四'");

    // A new participant holds no prize and an empty picture name.
    const auto names = QueryTable("select PrizeID, PicName from tb_Name where Title = '张三'");
    EXPECT_EQ(names->GetFieldValByName("PrizeID"), "");
    EXPECT_EQ(names->GetFieldValByName("PicName"), "");

    const auto prizes = QueryTable("select * from vb_Prize_HadNum order by Sort");
    ASSERT_EQ(prizes->RowCount(), 2);
    EXPECT_EQ(prizes->ColumnType(prizes->ColCount() - 1), TSQLiteTable::TColumnType::Integer);
    EXPECT_EQ(prizes->GetFieldValByName("HadNum"), "0");
    EXPECT_EQ(prizes->GetFieldValByName("allnum"), "2");
    prizes->Next();
    EXPECT_EQ(prizes->GetFieldValByName("HadNum"), "1");

    // Counts compare and sort as integers: 10 > 2 and 10 sorts after 2.
    EXPECT_EQ(Column("select Title from vb_Prize_HadNum where AllNum > HadNum order by AllNum desc"),
              (QStringList{"二等奖", "一等奖"}));
}

TEST_F(Provisioning, LookupsUseTheirIndexes)
{
    Provision();
    EXPECT_TRUE(QueryPlan(SqlText({" select Title", " from tb_Name", " where Lower(Title) = 'a'"}))
                    .contains("ix_Name_LowerTitle"));
    EXPECT_TRUE(QueryPlan("update tb_Name set PrizeID = 1 where Title = 'a'").contains("ix_Name_Title"));
    EXPECT_TRUE(QueryPlan("select * from vb_Prize_HadNum").contains("ix_Name_PrizeID"));
    // Whether anybody is left out is asked at every draw: without visiting everybody.
    EXPECT_TRUE(
        QueryPlan("select exists(select 1 from tb_NameInfo where LeftOut <> 0)").contains("ix_NameInfo_LeftOut"));
}

TEST_F(Provisioning, ExistingDatabaseIsKeptAndGetsTheMissingIndexes)
{
    QDir().mkpath(Dir() + "Data");
    sqlite3 *db = RawOpen(DbPath());
    ASSERT_EQ(RawExec(db, "create table tb_Prize(id integer primary key, Title text, AllNum integer, PerNum integer,"
                          " PrizeTitle text, PicName text, Sort integer);"
                          "create table tb_Name(id integer primary key, Title text, PicName text, PrizeID integer);"
                          "create view vb_Prize_HadNum as select *, (select count(*) from tb_Name n"
                          " where n.PrizeID = p.id) as HadNum from tb_Prize p;"
                          "insert into tb_Name(Title) values('kept');"),
              SQLITE_OK);
    sqlite3_close(db);

    Provision();
    EXPECT_EQ(Column("select Title from tb_Name"), QStringList{"kept"});
    EXPECT_EQ(Column("select name from sqlite_master where type = 'index' and name not like 'sqlite%' order by name"),
              (QStringList{"ix_NameInfo_Group", "ix_NameInfo_LeftOut", "ix_NameInfo_WorkID", "ix_Name_LowerTitle",
                           "ix_Name_PrizeID", "ix_Name_Title", "ix_SignIn_Device"}));
    // The program's own tables are added beside the documented ones.
    EXPECT_EQ(Column("select name from sqlite_master where type = 'table' and name like 'tb%' order by name"),
              (QStringList{"tb_Absent", "tb_DrawPool", "tb_DrawRecord", "tb_Name", "tb_NameInfo", "tb_Prize",
                           "tb_PrizeRule", "tb_PrizeRuleGroup", "tb_SignIn"}));
    Provision(); // a second start changes nothing
    EXPECT_EQ(Column("select count(*) from sqlite_master where type = 'index'"), QStringList{"8"});
}

TEST_F(Provisioning, UnusableDatabaseIsReportedNotReplaced)
{
    QDir().mkpath(Dir() + "Data");
    {
        QFile file(DbPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    const QString problem = ProvisionDataFolder();
    EXPECT_TRUE(problem.contains(DbPath())) << problem.toStdString();
    EXPECT_TRUE(problem.contains("Error [26]")) << problem.toStdString();
    EXPECT_EQ(QFile(DbPath()).size(), 4096); // the operator's file is left alone
}

// Two first starts at the same instant, as two processes: each builds its database in a side file of its
// own and never replaces one that is already there, so one usable database remains and neither reports
// an error.
TEST_F(Provisioning, TwoStartsAtOnceLeaveOneUsableDatabase)
{
    for (int round = 0; round < 20; ++round) {
        const QString folder = Dir() + QStringLiteral("round%1").arg(round);
        ASSERT_TRUE(QDir().mkpath(folder));
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        pid_t children[2];
        for (pid_t &child : children) {
            child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                char c;
                ::close(go[1]);
                (void)!::read(go[0], &c, 1); // returns at end of file: when the parent closes its end
                DataFolder::SetProgramDir(folder);
                const QString problem = ProvisionDataFolder();
                if (!problem.isEmpty())
                    std::fprintf(stderr, "%s\n", qPrintable(problem));
                ::_exit(problem.isEmpty() ? 0 : 1);
            }
        }
        ::close(go[0]);
        ::close(go[1]); // both start now
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        DataFolder::SetProgramDir(folder);
        EXPECT_EQ(QueryTable("select count(*) from tb_Prize")->FieldAsInteger(0), 0) << "round " << round;
        EXPECT_EQ(QDir(folder + "/Data").entryList({"*.new"}, QDir::Files), QStringList()) << "round " << round;
        CloseDatabases();
    }
    DataFolder::SetProgramDir(Dir());
}

// A crash left Data.dll-journal; the operator deletes Data.dll to start afresh. The stale journal must not
// be played back into the new database: it goes aside (kept) before the new file appears.
TEST_F(Provisioning, AStaleJournalBesideAMissingDatabaseGoesAside)
{
    Provision();
    for (int i = 0; i < 200; ++i)
        Exec(QStringLiteral("insert into tb_Name(Title) values('员工%1')").arg(i));
    CloseDatabases();
    // A process dies inside a transaction: its journal stays behind, hot.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3 *db = RawOpen(DbPath());
        RawExec(db, "PRAGMA cache_size = 1; BEGIN; update tb_Name set Title = Title || 'x';");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(QFile::exists(DbPath() + "-journal"));
    ASSERT_TRUE(QFile::remove(DbPath()));

    Provision();
    Exec("insert into tb_Name(Title) values('新人')"); // the first write of the new database
    EXPECT_EQ(Column("pragma integrity_check"), QStringList{"ok"});
    EXPECT_EQ(Column("select Title from tb_Name"), QStringList{"新人"});
    EXPECT_EQ(QDir(Dir() + "Data").entryList({"Data.dll-journal.stale-*"}, QDir::Files).size(), 1);
}

// An empty Data.dll (the database removed while a copy ran) is provisioned like a missing one; the empty
// file is kept aside.
TEST_F(Provisioning, AnEmptyDatabaseFileIsProvisionedAgain)
{
    ASSERT_TRUE(QDir().mkpath(Dir() + "Data"));
    QFile empty(DbPath());
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    Provision();
    Exec("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) values('一等奖', 1, 1, '', '', 1)");
    EXPECT_EQ(Column("select Title from tb_Prize"), QStringList{"一等奖"});
    EXPECT_EQ(QDir(Dir() + "Data").entryList({"Data.dll.empty-*"}, QDir::Files).size(), 1);
}

// A folder whose name is no UTF-8 (GBK bytes from a zip made on Windows) cannot be reached through the
// program's texts: it is named in the refusal instead of being replaced by another folder.
TEST(ProgramFolderName, AFolderNameThatIsNoUtf8IsRefusedAndNamed)
{
    EXPECT_EQ(DataFolder::FolderProblem(QString::fromUtf8("/opt/抽奖").toUtf8()), QString());
    const QString problem = DataFolder::FolderProblem(QByteArray("/opt/\xB3\xE9\xBD\xB1"));
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_TRUE(problem.contains("/opt/%B3%E9%BD%B1")) << problem.toStdString();
}
