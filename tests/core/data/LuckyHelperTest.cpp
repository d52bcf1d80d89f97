/*
 * Tests the prize and participant record helpers against a provisioned database, reading results
 * back through the fixture's Column and Exec helpers. One test instead runs each helper where the
 * tables are missing, so the error shown to the operator carries the statement's exact text. The
 * Records fixture provisions before every test. Titles lists participants in id order, and HadNums
 * lists each prize's winner count in Sort order.
 */
#include "TestSupport.h"

#include "core/data/LuckyHelper.h"
#include "core/data/SqliteHelper.h"

#include <QDir>

namespace {

class Records : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Provisioning follows the base SetUp, so each test starts with the tables in place.
        Provision();
    }
    QStringList Titles() { return Column("select Title from tb_Name order by id"); }
    // One entry per prize ordered by Sort, so an index is a prize's place: two winners of A and
    // one of B read {"2", "1"}.
    QStringList HadNums() { return Column("select HadNum from vb_Prize_HadNum order by Sort"); }
};

} // namespace

// The statements appear in the error texts the operator sees, so their exact text matters: run each
// against a database without the tables and read it back from the error.
TEST(RecordStatements, AreBuiltFromTheirExactFragments)
{
    struct Case {
        std::function<bool()> run;
        QString statement;
    };
    const Case cases[] = {
        {[] { return InsertPrize("T", 10, 2, "P", "", 3); },
         " insert into tb_Prize(Title,AllNum,PerNum,PrizeTitle,PicName,Sort)\r\nvalues('T',10,2,'P','',3)\r\n"},
        {[] { return UpdatePrize(7, "T", 10, 2, "P", "a.png"); },
         " update tb_Prize set\r\n Title = 'T',  AllNum =10,\r\n PerNum = 2,\r\n PrizeTitle='P', PicName= 'a.png'\r\n"
         " where id=7\r\n"},
        {[] { return DeletePrize(7); }, " delete from tb_Prize \r\n where id =7\r\n"},
        {[] { return ClearPrizeWinners(7); }, " update tb_Name \r\n set PrizeID = null \r\n where PrizeID =7\r\n"},
        {[] { return DeleteAllPrizes(); }, " delete from tb_Prize \r\n"},
        {[] { return InsertName("A'B"); }, " insert into tb_Name(Title) \r\n values('A''B')\r\n"},
        {[] { return UpdateName(4, "X"); }, " update tb_Name set \r\n Title ='X'\r\n where id =4\r\n"},
        {[] { return DeleteName(4); }, " delete from tb_Name \r\n where id =4\r\n"},
        {[] { return DeleteAllNames(); }, " delete from tb_Name \r\n"},
        {[] { return ClearAllWinners(); }, " update tb_Name \r\n set PrizeID = null \r\n"},
    };

    // Only an empty Data folder exists, so every helper fails with error 1 and the displayed
    // message quotes its statement.
    TProgramFolder dir(TProgramFolder::Empty);
    QDir().mkpath(dir.path() + "/Data");
    QStringList shown;
    // The lambda captures the local list by reference, so the display is reset to nullptr at the
    // end of the test.
    SetSqlErrorDisplay([&](const QString &text) { shown << text; });
    for (const Case &c : cases) {
        shown.clear();
        EXPECT_FALSE(c.run());
        ASSERT_EQ(shown.size(), 1);
        // Only the prefix is compared: the \r separators, the quoted statement and the ": " before
        // SQLite's own message text.
        const QString prefix =
            "Error executing SQL.\rError [1]: SQL error or missing database.\r\"" + c.statement + "\": ";
        EXPECT_TRUE(shown[0].startsWith(prefix)) << shown[0].toStdString() << "\nexpected\n" << prefix.toStdString();
    }
    SetSqlErrorDisplay(nullptr);
}

TEST_F(Records, PrizesAreInsertedUpdatedAndKeepTheirPlace)
{
    ASSERT_TRUE(InsertPrize("O'Neil 奖", 3, 1, "", "", GetNextValue("tb_Prize", "Sort")));
    ASSERT_TRUE(InsertPrize("二等奖", 5, 5, "电脑", "pc.png", GetNextValue("tb_Prize", "Sort")));
    // Removes the first prize. The next Sort follows the largest left (2), so the later inserts
    // get 3 and 4, not 2.
    Exec("delete from tb_Prize where Sort = 1");
    ASSERT_TRUE(InsertPrize("三等奖", 1, 1, "", "", GetNextValue("tb_Prize", "Sort")));
    // A duplicate title is accepted; the last prize has id 4.
    ASSERT_TRUE(InsertPrize("O'Neil 奖", 3, 1, "", "", GetNextValue("tb_Prize", "Sort")));
    EXPECT_EQ(Column("select Sort from tb_Prize order by id"), (QStringList{"2", "3", "4"}));

    // UpdatePrize rewrites the listed fields, emptying PicName, but leaves Sort at 2.
    ASSERT_TRUE(UpdatePrize(2, "二等奖", 6, 3, "", ""));
    const auto p = QueryTable("select * from tb_Prize where id = 2");
    EXPECT_EQ(p->GetFieldValByName("AllNum"), "6");
    EXPECT_EQ(p->GetFieldValByName("PicName"), "");
    EXPECT_EQ(p->GetFieldValByName("Sort"), "2");
    EXPECT_EQ(Column("select Title from tb_Prize where id = 4"), QStringList{"O'Neil 奖"});
}

TEST_F(Records, ClearingWinnersFreesTheirPlaces)
{
    InsertPrize("A", 2, 1, "", "", 1);
    InsertPrize("B", 2, 1, "", "", 2);
    for (const char *n : {"n1", "n2", "n3"})
        InsertName(n);
    Exec("update tb_Name set PrizeID = 1 where Title in ('n1', 'n2')");
    Exec("update tb_Name set PrizeID = 2 where Title = 'n3'");
    EXPECT_EQ(HadNums(), (QStringList{"2", "1"}));

    ASSERT_TRUE(ClearPrizeWinners(1));
    EXPECT_EQ(HadNums(), (QStringList{"0", "1"}));
    // Id 3 is n3, the only winner of B, so B's count drops to 0.
    ASSERT_TRUE(DeleteName(3)); // deleting a winner frees its place
    EXPECT_EQ(HadNums(), (QStringList{"0", "0"}));

    Exec("update tb_Name set PrizeID = 2");
    ASSERT_TRUE(ClearAllWinners());
    // A clear that matches no rows still reports success.
    ASSERT_TRUE(ClearAllWinners()); // nothing left to clear is no error
    // Two remain because n3 was deleted.
    EXPECT_EQ(Column("select count(*) from tb_Name where PrizeID is null"), QStringList{"2"});

    ASSERT_TRUE(DeletePrize(2));
    ASSERT_TRUE(DeleteAllNames());
    EXPECT_EQ(HadNums(), QStringList{"0"});
    ASSERT_TRUE(DeleteAllPrizes());
    EXPECT_EQ(Column("select count(*) from tb_Prize"), QStringList{"0"});
    EXPECT_TRUE(FShownErrors.isEmpty());
}

TEST_F(Records, ParticipantsAreCheckedInsertedAndRenamed)
{
    ASSERT_TRUE(InsertName("tom"));
    ASSERT_TRUE(InsertName("A'B"));
    ASSERT_TRUE(InsertName("张三"));
    EXPECT_EQ(Titles(), (QStringList{"tom", "A'B", "张三"}));

    struct Case {
        const char *text;
        bool exists;
    };
    // The lookup ignores ASCII case ("TOM", "a'b") but needs the whole text: an inner space, a
    // prefix or a fullwidth letter does not match.
    for (const Case &c : {Case{"Tom", true}, Case{"TOM", true}, Case{"a'b", true}, Case{"张三", true},
                          Case{"张 三", false}, Case{"to", false}, Case{"Ｔom", false}})
        EXPECT_EQ(NameExists(QString::fromUtf8(c.text)), c.exists) << c.text;

    InsertPrize("A", 2, 1, "", "", 1);
    Exec("update tb_Name set PrizeID = 1 where id = 1");
    // UpdateName changes only Title, so the winner keeps PrizeID 1.
    ASSERT_TRUE(UpdateName(1, "Tommy"));
    EXPECT_EQ(Column("select PrizeID from tb_Name where Title = 'Tommy'"), QStringList{"1"}); // keeps its prize
}
