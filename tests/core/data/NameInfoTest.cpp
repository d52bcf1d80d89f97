// A participant's work number, group and "不参加抽奖" mark beside the participant, on a real database: the
// operations the windows and the draw use, and a database made before they existed.

#include "TestSupport.h"

#include "core/data/LuckyHelper.h"
#include "core/data/NameInfo.h"
#include "core/data/SqliteHelper.h"

#include <QDir>

#include <sqlcipher/sqlite3.h>

namespace {

class NameInfoStore : public ProgramFolderTest {
protected:
    qint64 IdOf(const QString &title)
    {
        return Column("select id from tb_Name where Title = '" + title + "'").value(0).toLongLong();
    }
};

} // namespace

TEST_F(NameInfoStore, SettingOneKeepsTheOthersAndGroupsAreCounted)
{
    Provision();
    for (const char *name : {"张三", "李四", "王五", "赵六"})
        ASSERT_TRUE(InsertName(QString::fromUtf8(name)));
    const qint64 zhang = IdOf("张三"), li = IdOf("李四"), wang = IdOf("王五");
    ASSERT_TRUE(SetWorkID(zhang, "1001"));
    ASSERT_TRUE(SetGroup(zhang, "研发部"));
    ASSERT_TRUE(SetGroup(li, "研发部"));
    ASSERT_TRUE(SetGroup(wang, "市场部"));
    ASSERT_TRUE(SetLeftOut({zhang, wang}, true));
    ASSERT_TRUE(SetLeftOut({wang}, false));

    const QHash<qint64, TNameInfo> infos = NameInfoById();
    EXPECT_EQ(infos.size(), 3); // 赵六 has none
    EXPECT_EQ(QStringList({infos[zhang].workId, infos[zhang].group}), QStringList({"1001", "研发部"}));
    EXPECT_TRUE(infos[zhang].leftOut);
    EXPECT_FALSE(infos[wang].leftOut);
    EXPECT_EQ(LeftOutCount(), 1);
    EXPECT_TRUE(WorkIDExists("1001"));
    EXPECT_FALSE(WorkIDExists("1001", zhang)); // the holder itself
    EXPECT_EQ(StoredWorkIDs(), QSet<QString>{"1001"});

    const auto counts = [] {
        QStringList texts;
        for (const TGroupCount &g : GroupCounts())
            texts << g.group + ':' + QString::number(g.count);
        return texts;
    };
    EXPECT_EQ(counts(), QStringList({"市场部:1", "研发部:2"}));
    // What a participant had goes with them; a newcomer given the id again has nothing.
    ASSERT_TRUE(DeleteName(zhang));
    EXPECT_EQ(counts(), QStringList({"市场部:1", "研发部:1"}));
    EXPECT_EQ(LeftOutCount(), 0);
    EXPECT_FALSE(WorkIDExists("1001"));
}

// A database made before work numbers, groups and marks existed (only the documented tables) opened by this
// program: every participant, prize and win is kept, and the table is there to be used.
TEST_F(NameInfoStore, AnOldDatabaseKeepsEverythingAndGainsTheTable)
{
    ASSERT_TRUE(QDir().mkpath(Dir() + "Data"));
    sqlite3 *old = RawOpen(DbPath());
    ASSERT_EQ(RawExec(old, "CREATE TABLE tb_Prize (id INTEGER PRIMARY KEY AUTOINCREMENT, Title TEXT, AllNum INTEGER,"
                           " PerNum INTEGER, PrizeTitle TEXT, PicName TEXT, Sort INTEGER);"
                           "CREATE TABLE tb_Name (id INTEGER PRIMARY KEY AUTOINCREMENT, Title TEXT,"
                           " PicName TEXT DEFAULT '', PrizeID INTEGER DEFAULT NULL);"
                           "CREATE VIEW vb_Prize_HadNum AS SELECT p.id AS id, p.Title AS Title, p.AllNum AS AllNum,"
                           " p.PerNum AS PerNum, p.PrizeTitle AS PrizeTitle, p.PicName AS PicName, p.Sort AS Sort,"
                           " (SELECT count(*) FROM tb_Name n WHERE n.PrizeID = p.id) AS HadNum FROM tb_Prize p;"
                           "INSERT INTO tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort)"
                           " VALUES('一等奖', 2, 1, '', '', 1);"
                           "INSERT INTO tb_Name(Title, PrizeID) VALUES('张三', 1);"
                           "INSERT INTO tb_Name(Title) VALUES('李四');"),
              SQLITE_OK);
    sqlite3_close(old);

    Provision();
    EXPECT_EQ(Column("select Title || ':' || ifnull(PrizeID, '-') from tb_Name order by id"),
              QStringList({"张三:1", "李四:-"}));
    EXPECT_EQ(Column("select Title || ':' || HadNum from vb_Prize_HadNum"), QStringList({"一等奖:1"}));
    EXPECT_TRUE(NameInfoById().isEmpty());
    EXPECT_EQ(LeftOutCount(), 0);
    EXPECT_TRUE(GroupCounts().empty());

    ASSERT_TRUE(SetLeftOut({IdOf("李四")}, true));
    ASSERT_TRUE(SetGroup(IdOf("张三"), "研发部"));
    EXPECT_EQ(LeftOutCount(), 1);
    EXPECT_EQ(GroupCounts().size(), size_t(1));
    EXPECT_EQ(FShownErrors, QStringList());
}
