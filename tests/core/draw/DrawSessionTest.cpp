// The draw without its window: a plan, ticks and a stop against a real database. What a stop records is
// exactly the last tick's names, the pool leaves out winners while a participant wins once, and the
// board reads every prize with its winners.

#include "TestSupport.h"

#include "core/data/LuckyHelper.h"
#include "core/draw/DrawSession.h"
#include "core/settings/IniHelper.h"
#include "core/settings/SettingLogic.h"

#include <QFile>

#include <algorithm>

namespace {

class DrawSessionTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        Provision();
        ASSERT_TRUE(InsertPrize("一等奖", 3, 2, "电脑", "", 1));
        ASSERT_TRUE(InsertPrize("二等奖", 1, 1, "", "", 2));
        for (const char *name : {"甲", "乙", "丙", "丁", "戊"})
            ASSERT_TRUE(InsertName(QString::fromUtf8(name)));
        FSession.SetRandomSeed(11);
    }
    static QStringList Sorted(QStringList l)
    {
        l.sort();
        return l;
    }

    TDrawSession FSession;
};

TEST_F(DrawSessionTest, AStopRecordsTheLastTickAndPlansTheRest)
{
    std::vector<TDrawSession::TStatus> seen;
    QObject::connect(&FSession, &TDrawSession::statusChanged, [&](TDrawSession::TStatus s) { seen.push_back(s); });

    ASSERT_TRUE(FSession.PrepareNextPrize());
    EXPECT_EQ(FSession.StatusText(),
              QString::fromUtf8("准备抽取 一等奖，本轮抽取 2 名（第1轮 / 总2轮，已抽0名 / 共 3名）"));
    FSession.BeginDraw();
    FSession.LoadCandidatePool();
    EXPECT_EQ(FSession.NameListAll().size(), 5);
    ASSERT_TRUE(FSession.Tick());
    ASSERT_TRUE(FSession.Tick());
    const QStringList shown = FSession.NameListPreview();
    ASSERT_EQ(shown.size(), 2);
    FSession.SetStatus(TDrawSession::GamePause);
    EXPECT_TRUE(FSession.RecordStop());
    EXPECT_TRUE(FSession.NameListPreview().isEmpty());
    EXPECT_EQ(Sorted(Column("select Title from tb_Name where PrizeID = 1")), Sorted(shown));

    // The second draw of the prize takes the one place left, from those who have not won.
    ASSERT_TRUE(FSession.PrepareNextPrize());
    EXPECT_EQ(FSession.CurNum(), 1);
    FSession.BeginDraw();
    FSession.LoadCandidatePool();
    EXPECT_EQ(FSession.NameListAll().size(), 3);
    for (const QString &name : shown)
        EXPECT_FALSE(FSession.NameListAll().contains(name));

    EXPECT_EQ(seen, (std::vector<TDrawSession::TStatus>{TDrawSession::GamePause, TDrawSession::GameStart,
                                                        TDrawSession::GamePause, TDrawSession::GamePause,
                                                        TDrawSession::GameStart}));
}

TEST_F(DrawSessionTest, AStopWithoutATickRecordsNothingAndABeginForgetsTheLastTick)
{
    ASSERT_TRUE(FSession.PrepareNextPrize());
    FSession.BeginDraw();
    FSession.LoadCandidatePool();
    ASSERT_TRUE(FSession.Tick());
    FSession.BeginDraw(); // a new draw: the earlier tick's names are not this draw's
    EXPECT_TRUE(FSession.NameListPreview().isEmpty());
    EXPECT_TRUE(FSession.RecordStop());
    EXPECT_EQ(Column("select count(*) from tb_Name where PrizeID is not null"), QStringList{"0"});
}

TEST_F(DrawSessionTest, EveryPrizeDrawnEndsTheDrawAndTheBoardShowsEveryWinner)
{
    Exec("update tb_Name set PrizeID = 1 where Title in ('甲', '乙', '丙')");
    Exec("update tb_Name set PrizeID = 2 where Title = '丁'");
    EXPECT_FALSE(FSession.PrepareNextPrize());
    EXPECT_EQ(FSession.CurStatus(), TDrawSession::GameOver);
    EXPECT_EQ(FSession.CurNum(), 0);

    const std::vector<TBoardPrize> board = FSession.BoardPrizes();
    ASSERT_EQ(board.size(), 2u);
    EXPECT_EQ(board[0].title, QString::fromUtf8("一等奖"));
    EXPECT_EQ(board[0].allNum, "3");
    EXPECT_EQ(board[0].prizeTitle, QString::fromUtf8("电脑"));
    EXPECT_EQ(Sorted(board[0].winners), Sorted({"甲", "乙", "丙"}));
    EXPECT_EQ(board[1].winners, QStringList{"丁"});

    ASSERT_TRUE(FSession.ClearWinners());
    ASSERT_TRUE(FSession.PrepareNextPrize());
    EXPECT_EQ(FSession.CurStatus(), TDrawSession::GamePause);
}

TEST_F(DrawSessionTest, WithRepeatsAllowedThePoolHoldsWinnersToo)
{
    Exec("update tb_Name set PrizeID = 2 where Title = '丁'");
    FSession.SetNotAllowRepeat(false);
    FSession.LoadCandidatePool();
    EXPECT_EQ(FSession.NameListAll().size(), 5);
    FSession.SetNotAllowRepeat(true);
    FSession.LoadCandidatePool();
    EXPECT_EQ(FSession.NameListAll().size(), 4);
}

} // namespace

namespace {

class DrawSessionOnTheNight : public DrawSessionTest {
protected:
    // Plans the first prize, starts its draw and shows one set.
    QStringList Roll()
    {
        EXPECT_TRUE(FSession.PrepareNextPrize());
        FSession.BeginDraw();
        FSession.LoadCandidatePool();
        EXPECT_TRUE(FSession.Tick());
        return FSession.NameListPreview();
    }
};

} // namespace

// A database holding a name twice (a list edited elsewhere): each person shown is one row recorded, and
// two people of the same name can both win.
TEST_F(DrawSessionOnTheNight, EachPersonShownIsRecordedOnceByItsId)
{
    Exec("delete from tb_Name");
    ASSERT_TRUE(InsertName(QString::fromUtf8("张三")));
    ASSERT_TRUE(InsertName(QString::fromUtf8("张三")));
    const QStringList shown = Roll();
    EXPECT_EQ(shown, (QStringList{QString::fromUtf8("张三"), QString::fromUtf8("张三")}));
    EXPECT_TRUE(FSession.RecordStop());
    EXPECT_EQ(Column("select count(*) from tb_Name where PrizeID = 1"), QStringList{"2"});

    Exec("update tb_Name set PrizeID = null");
    for (const char *name : {"甲", "乙", "丙"})
        ASSERT_TRUE(InsertName(QString::fromUtf8(name)));
    Roll();
    EXPECT_TRUE(FSession.RecordStop());
    EXPECT_EQ(Column("select count(*) from tb_Name where PrizeID = 1"), QStringList{"2"});
}

// What changed under a rolling draw (from another window before it refused, or from another program)
// makes the stop record nothing and say why.
TEST_F(DrawSessionOnTheNight, AStopRecordsNothingWhenItsPrizeOrItsPeopleChanged)
{
    struct Case {
        const char *what;
        const char *change;
    };
    const Case cases[] = {
        {"the prize deleted", "delete from tb_Prize"},
        {"its places taken", "update tb_Name set PrizeID = (select id from tb_Prize) "
                             "where id in (select id from tb_Name where PrizeID is null limit 2)"},
        {"every participant cleared", "delete from tb_Name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Exec("delete from tb_Prize");
        Exec("delete from tb_Name");
        ASSERT_TRUE(InsertPrize("一等奖", 3, 2, "", "", 1));
        for (const char *name : {"甲", "乙", "丙", "丁", "戊"})
            ASSERT_TRUE(InsertName(QString::fromUtf8(name)));
        FSession.SetStatus(TDrawSession::ExeRun);
        Roll();
        Exec(QString::fromUtf8(c.change));
        const QStringList before = Column("select id || ':' || ifnull(PrizeID, '') from tb_Name order by id");
        QString why;
        EXPECT_FALSE(FSession.RecordStop(&why));
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(Column("select id || ':' || ifnull(PrizeID, '') from tb_Name order by id"), before);
    }
}

// While names roll the windows are told to refuse changes of the participants and of the prize drawn;
// other prizes, and any change once the draw stopped, are free.
TEST_F(DrawSessionOnTheNight, WhileNamesRollChangesAreRefused)
{
    EXPECT_TRUE(TDrawSession::RollingRefusal().isEmpty());
    Roll();
    EXPECT_FALSE(TDrawSession::RollingRefusal().isEmpty());
    EXPECT_FALSE(TDrawSession::RollingRefusal("1").isEmpty());
    EXPECT_TRUE(TDrawSession::RollingRefusal("2").isEmpty());
    EXPECT_TRUE(FSession.RecordStop());
    EXPECT_TRUE(TDrawSession::RollingRefusal().isEmpty());
}

// The drawing order as stored: blanks and letter case aside; anything else draws from the top and never
// reaches a statement. A new folder's file gets "asc", a stored order is kept.
TEST_F(DrawSessionTest, TheDrawingOrderIsReadSafely)
{
    struct Case {
        const char *stored;
        const char *first;
    };
    const Case cases[] = {{"desc", "二等奖"},
                          {" DESC ", "二等奖"},
                          {"asc", "一等奖"},
                          {"ASC", "一等奖"},
                          {"desc; drop table tb_Name", "一等奖"},
                          {"", "一等奖"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(WriteIniString("Main", "PrizeSort", QString::fromUtf8(c.stored), "Data/Config.ini"));
        ASSERT_TRUE(FSession.PrepareNextPrize());
        EXPECT_EQ(FSession.Title(), QString::fromUtf8(c.first));
    }
    EXPECT_TRUE(FShownErrors.isEmpty());

    ASSERT_TRUE(QFile::remove(Dir() + "Data/Config.ini"));
    ProvisionPrizeSort();
    EXPECT_EQ(ReadIniString("Main", "PrizeSort", "?", "Data/Config.ini"), "asc");
    ASSERT_TRUE(WriteIniString("Main", "PrizeSort", "desc", "Data/Config.ini"));
    ProvisionPrizeSort();
    EXPECT_EQ(ReadIniString("Main", "PrizeSort", "?", "Data/Config.ini"), "desc");
}
