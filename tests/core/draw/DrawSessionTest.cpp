// The draw without its window: a plan, ticks and a stop against a real database. What a stop records is
// exactly the last tick's names, the pool leaves out winners while a participant wins once, and the
// board reads every prize with its winners.

#include "TestSupport.h"

#include "core/data/Backup.h"
#include "core/data/LuckyHelper.h"
#include "core/draw/DrawSession.h"
#include "core/settings/IniHelper.h"
#include "core/settings/SettingLogic.h"

#include <QFile>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <functional>
#include <map>

#include <sqlcipher/sqlite3.h>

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

// --- The pool kept between draws ----------------------------------------------------------------------

namespace {

class KeptPool : public DrawSessionOnTheNight {
protected:
    // The pool as the database gives it now, by names.
    QStringList PoolInDatabase()
    {
        return Sorted(Column(FSession.NotAllowRepeat() ? "select Title from tb_Name where ifnull(PrizeID, '') = ''"
                                                       : "select Title from tb_Name"));
    }
    // A draw started and stopped: its winners recorded.
    QStringList RollAndStop()
    {
        const QStringList shown = Roll();
        FSession.SetStatus(TDrawSession::GamePause);
        EXPECT_TRUE(FSession.RecordStop());
        return shown;
    }
};

} // namespace

// After a stop the pool is kept, without its winners; the next draw takes it without reading.
TEST_F(KeptPool, AStopKeepsThePoolWithoutItsWinners)
{
    const QStringList first = RollAndStop();
    ASSERT_FALSE(FSession.PoolIsStale());
    EXPECT_EQ(Sorted(FSession.NameListAll()), PoolInDatabase());
    for (const QString &winner : first)
        EXPECT_FALSE(FSession.NameListAll().contains(winner));

    // With repeats allowed the winners stay: a stop leaves the pool as it was.
    FSession.SetNotAllowRepeat(false);
    ASSERT_TRUE(FSession.PoolIsStale()); // read under the other rule
    Roll();
    FSession.SetStatus(TDrawSession::GamePause);
    ASSERT_TRUE(FSession.RecordStop());
    EXPECT_FALSE(FSession.PoolIsStale());
    EXPECT_EQ(FSession.NameListAll().size(), 5);
}

namespace {

struct Change {
    const char *what;
    std::function<void()> change;
};

} // namespace

// Whatever writes to the database, through the program or from outside, makes the pool stale; the next
// draw reads it again, or, with the catching up on, it is read away from the draw's thread before Space.
TEST_F(KeptPool, AnyOtherWriteMakesThePoolStale)
{
    const QString copy = Dir() + "copy.dll";
    const Change cases[] = {
        {"a participant added", [] { ASSERT_TRUE(InsertName(QString::fromUtf8("新人"))); }},
        {"every participant cleared", [] { ASSERT_TRUE(DeleteAllNames()); }},
        {"a participant renamed",
         [this] { Exec("update tb_Name set Title = '改名' where id = (select min(id) from tb_Name)"); }},
        {"the draw restarted", [this] { ASSERT_TRUE(FSession.ClearWinners()); }},
        {"another program's commit",
         [this] {
             sqlite3 *db = RawOpen(DbPath());
             ASSERT_EQ(RawExec(db, "insert into tb_Name(Title) values ('外来')"), SQLITE_OK);
             sqlite3_close(db);
         }},
        {"a backup put back (even of the same data)",
         [] {
             QString path;
             ASSERT_EQ(BackupDatabase(&path), QString());
             ASSERT_EQ(RestoreBackup(path), QString());
         }},
        {"the database copied over the file",
         [&] {
             ASSERT_TRUE(QFile::remove(DbPath()));
             ASSERT_TRUE(QFile::copy(copy, DbPath()));
         }},
    };
    for (const bool catchUp : {false, true}) {
        for (const Change &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(c.what, catchUp ? "caught up" : "read on Space").toStdString());
            Exec("delete from tb_Name");
            Exec("delete from tb_Prize");
            ASSERT_TRUE(InsertPrize("一等奖", 4, 1, "", "", 1));
            for (const char *name : {"甲", "乙", "丙", "丁", "戊"})
                ASSERT_TRUE(InsertName(QString::fromUtf8(name)));
            CloseDatabases();
            QFile::remove(copy);
            ASSERT_TRUE(QFile::copy(DbPath(), copy)); // the list before any winner
            FSession.SetStatus(TDrawSession::ExeRun);
            RollAndStop();
            ASSERT_FALSE(FSession.PoolIsStale());
            c.change();
            EXPECT_TRUE(FSession.PoolIsStale());
            if (catchUp) {
                // Rounds of the catching up until the pool is current again (bounded: a few seconds).
                for (int round = 0; round < 500 && FSession.PoolIsStale(); ++round) {
                    FSession.CatchUpPool();
                    QThread::msleep(10);
                }
                EXPECT_FALSE(FSession.PoolIsStale()); // Space will not read
            }
            FSession.LoadCandidatePool();
            EXPECT_EQ(Sorted(FSession.NameListAll()), PoolInDatabase());
            EXPECT_FALSE(FSession.PoolIsStale());
        }
    }
}

// A read made away from the draw's thread counts only when nothing changed while it ran, and never
// replaces the pool of a draw whose names roll.
TEST_F(KeptPool, ACaughtUpReadCountsOnlyForTheDatabaseItWasAskedFor)
{
    RollAndStop();
    ASSERT_TRUE(InsertName(QString::fromUtf8("新人")));
    FSession.CatchUpPool();                               // sees the change
    FSession.CatchUpPool();                               // settled: the read starts
    ASSERT_TRUE(InsertName(QString::fromUtf8("又一个"))); // while it runs, or just after
    for (int round = 0; round < 50; ++round) {
        FSession.CatchUpPool(); // takes the read, refuses it, and asks again once settled
        QThread::msleep(10);
    }
    EXPECT_FALSE(FSession.PoolIsStale());
    EXPECT_TRUE(FSession.NameListAll().contains(QString::fromUtf8("又一个")));

    // While names roll the pool stays the one the draw committed to.
    Roll();
    const QStringList rolling = FSession.NameListAll();
    ASSERT_TRUE(InsertName(QString::fromUtf8("迟到")));
    for (int round = 0; round < 30; ++round) {
        FSession.CatchUpPool();
        QThread::msleep(10);
    }
    EXPECT_EQ(FSession.NameListAll(), rolling);
    FSession.SetStatus(TDrawSession::GamePause);
    EXPECT_TRUE(FSession.RecordStop());
}

// Draw after draw from the kept pool: no winner of an earlier stop is offered again, and every one left
// is equally likely (chi-square under the 99.9 % critical value).
TEST_F(KeptPool, KeptPicksStayFairAndNeverOfferAnEarlierWinner)
{
    Exec("delete from tb_Name");
    Exec("delete from tb_Prize");
    ASSERT_TRUE(InsertPrize("一等奖", 8, 5, "", "", 1));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(InsertName(QString::fromUtf8("参选人%1").arg(i)));
    const QStringList winners = RollAndStop();
    ASSERT_EQ(winners.size(), 5);

    std::map<QString, int> counts;
    const int draws = 3000;
    for (int d = 0; d < draws; ++d) {
        ASSERT_TRUE(FSession.PrepareNextPrize()); // one draw of the 3 places left
        ASSERT_FALSE(FSession.PoolIsStale());
        FSession.BeginDraw();
        FSession.LoadCandidatePool();
        ASSERT_TRUE(FSession.Tick());
        const QStringList shown = FSession.NameListPreview();
        ASSERT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), 3); // nobody twice in one draw
        for (const QString &name : shown) {
            ASSERT_FALSE(winners.contains(name));
            ++counts[name];
        }
        FSession.SetStatus(TDrawSession::GamePause); // left without a stop: the next draw plans anew
    }
    ASSERT_EQ(counts.size(), 15u);
    const double expected = draws * 3 / 15.0;
    double chi = 0;
    for (const auto &[name, n] : counts)
        chi += (n - expected) * (n - expected) / expected;
    EXPECT_LT(chi, 36.12); // 14 degrees of freedom

    // The rest of the prize recorded from the kept pool: all eight winners distinct.
    RollAndStop();
    EXPECT_EQ(Column("select count(distinct id) from tb_Name where PrizeID = (select id from tb_Prize)"),
              QStringList{"8"});
}
