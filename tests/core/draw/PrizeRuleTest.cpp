// Who may win what: a prize's rule and the left-out mark narrow the pool of the draw session, the kept
// pool follows every change of them, the status line counts the eligible, and a prize chosen out of
// order is planned next before the order goes on.

#include "TestSupport.h"

#include "core/data/LuckyHelper.h"
#include "core/data/PrizeRule.h"
#include "core/draw/DrawSession.h"

#include <QSet>

#include <cmath>
#include <functional>
#include <map>

namespace {

// The 99.9 % points of chi-square by degrees of freedom: a larger sum has p < 0.001.
double ChiSquareCritical(int dof)
{
    static const std::map<int, double> points{{1, 10.83}, {2, 13.82}, {3, 16.27}, {4, 18.47}, {5, 20.52},
                                              {6, 22.46}, {7, 24.32}, {8, 26.12}, {9, 27.88}};
    return points.at(dof);
}

class PrizeRuleTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        Provision();
        // Thirty people in three groups of ten: 研发部 1–10, 市场部 11–20, 财务部 21–30.
        const char *groups[] = {"研发部", "市场部", "财务部"};
        for (int i = 1; i <= 30; ++i) {
            ASSERT_TRUE(InsertName(QString::fromUtf8("员工%1").arg(i)));
            Exec(QString::fromUtf8("insert into tb_NameInfo(NameID, WorkID, GroupName) values (%1, 'W%1', '%2')")
                     .arg(i)
                     .arg(QString::fromUtf8(groups[(i - 1) / 10])));
        }
        FSession.SetRandomSeed(26);
    }
    void LeaveOut(const QString &names)
    {
        Exec(QString::fromUtf8("update tb_NameInfo set LeftOut = 1 where NameID in (select id from tb_Name where "
                               "Title in (%1))")
                 .arg(names));
    }
    QStringList Sorted(QStringList l)
    {
        l.sort();
        return l;
    }
    // The pool of the planned draw, read now.
    QStringList Pool()
    {
        FSession.LoadCandidatePool();
        return Sorted(FSession.NameListAll());
    }
    static QStringList People(int from, int to)
    {
        QStringList l;
        for (int i = from; i <= to; ++i)
            l << QString::fromUtf8("员工%1").arg(i);
        return l;
    }

    TDrawSession FSession;
};

} // namespace

// Many single stops under a rule: only the eligible ever win, each of them equally often, and nobody left
// out ever wins. Repeats are allowed, so every stop draws from the same people.
TEST_F(PrizeRuleTest, OnlyTheEligibleWinAndEachAsOftenAsTheOthers)
{
    struct Case {
        const char *what;
        TPrizeRule rule;
        const char *leftOut; // titles, quoted for the statement
        QStringList eligible;
    };
    const Case cases[] = {
        {"only one group", {TRuleMode::OnlyGroups, {QString::fromUtf8("市场部")}}, "", People(11, 20)},
        {"everyone but two groups",
         {TRuleMode::ExceptGroups, {QString::fromUtf8("研发部"), QString::fromUtf8("财务部")}},
         "",
         People(11, 20)},
        {"only one group, three of it left out",
         {TRuleMode::OnlyGroups, {QString::fromUtf8("市场部")}},
         "'员工11', '员工15', '员工20'",
         People(12, 14) + People(16, 19)},
        {"no rule, people of every group left out",
         {},
         "'员工1', '员工2', '员工3', '员工4', '员工5', '员工6', '员工7', '员工8', '员工9', '员工10', '员工11', "
         "'员工12', '员工13', '员工14', '员工15', '员工16', '员工17', '员工18', '员工19', '员工20', '员工21', "
         "'员工22', '员工23', '员工24', '员工25', '员工26', '员工27', '员工28', '员工29', '员工30'",
         {}},
    };
    FSession.SetNotAllowRepeat(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Exec("delete from tb_Prize");
        Exec("update tb_Name set PrizeID = null");
        Exec("update tb_NameInfo set LeftOut = 0");
        if (*c.leftOut)
            LeaveOut(QString::fromUtf8(c.leftOut));
        const int stops = 1000;
        ASSERT_TRUE(InsertPrize(QString::fromUtf8("特等奖"), stops + 1, 1, "", "", 1));
        const qint64 prize = Column("select max(id) from tb_Prize").first().toLongLong();
        ASSERT_TRUE(SavePrizeRule(prize, c.rule));
        if (c.eligible.isEmpty()) {
            // Everybody left out: nobody can be drawn, with or without a rule.
            ASSERT_TRUE(FSession.PrepareNextPrize());
            FSession.BeginDraw();
            FSession.LoadCandidatePool();
            EXPECT_FALSE(FSession.Tick());
            FSession.SetStatus(TDrawSession::GamePause);
            EXPECT_TRUE(FSession.RecordStop());
            EXPECT_EQ(Column("select count(*) from tb_Name where PrizeID is not null"), QStringList{"0"});
            continue;
        }
        std::map<QString, int> wins;
        for (int s = 0; s < stops; ++s) {
            ASSERT_TRUE(FSession.PrepareNextPrize());
            FSession.BeginDraw();
            FSession.LoadCandidatePool();
            ASSERT_TRUE(FSession.Tick());
            const QStringList shown = FSession.NameListPreview();
            ASSERT_EQ(shown.size(), 1);
            FSession.SetStatus(TDrawSession::GamePause);
            ASSERT_TRUE(FSession.RecordStop());
            ++wins[shown.first()];
        }
        // What was recorded is what was shown, and only the eligible are in it.
        const QStringList recorded =
            Column("select distinct Title from tb_Name where PrizeID = " + QString::number(prize));
        EXPECT_EQ(Sorted(recorded), Sorted(c.eligible));
        ASSERT_EQ(wins.size(), size_t(c.eligible.size()));
        const double expected = double(stops) / c.eligible.size();
        double chi = 0;
        for (const auto &[name, n] : wins) {
            EXPECT_TRUE(c.eligible.contains(name)) << name.toStdString();
            chi += (n - expected) * (n - expected) / expected;
        }
        EXPECT_LT(chi, ChiSquareCritical(int(c.eligible.size()) - 1));
    }
}

// A rule nobody meets any more: the tick finds nobody, the stop records nothing, the line says 0.
TEST_F(PrizeRuleTest, ARuleLeavingNobodyDrawsAndRecordsNothing)
{
    ASSERT_TRUE(InsertPrize(QString::fromUtf8("部门奖"), 3, 1, "", "", 1));
    ASSERT_TRUE(SavePrizeRule(1, {TRuleMode::OnlyGroups, {QString::fromUtf8("财务部")}}));
    Exec("update tb_Name set PrizeID = 99 where id > 20"); // every one of 财务部 has won already
    ASSERT_TRUE(FSession.PrepareNextPrize());
    EXPECT_EQ(FSession.StatusText(),
              QString::fromUtf8("准备抽取 部门奖，本轮抽取 1 名，可抽 0 人（第1轮 / 总3轮，已抽0名 / 共 3名）"));
    FSession.BeginDraw();
    FSession.LoadCandidatePool();
    EXPECT_TRUE(FSession.NameListAll().isEmpty());
    EXPECT_FALSE(FSession.Tick());
    FSession.SetStatus(TDrawSession::GamePause);
    EXPECT_TRUE(FSession.RecordStop());
    EXPECT_EQ(Column("select count(*) from tb_Name where PrizeID = 1"), QStringList{"0"});
}

// The kept pool is read again after any change of a rule, a group or a mark, and when the planned prize
// has another rule; the status line's count follows, and a prize without a rule keeps its usual line.
TEST_F(PrizeRuleTest, TheKeptPoolFollowsRulesGroupsAndMarks)
{
    ASSERT_TRUE(InsertPrize(QString::fromUtf8("研发奖"), 5, 1, "", "", 1));
    ASSERT_TRUE(InsertPrize(QString::fromUtf8("普通奖"), 5, 1, "", "", 2));
    ASSERT_TRUE(SavePrizeRule(1, {TRuleMode::OnlyGroups, {QString::fromUtf8("研发部")}}));
    ASSERT_TRUE(FSession.PrepareNextPrize());
    EXPECT_EQ(Pool(), Sorted(People(1, 10)));
    EXPECT_EQ(FSession.StatusText(),
              QString::fromUtf8("准备抽取 研发奖，本轮抽取 1 名，可抽 10 人（第1轮 / 总5轮，已抽0名 / 共 5名）"));

    struct Case {
        const char *what;
        std::function<void()> change;
        QStringList pool;
    };
    const Case cases[] = {
        {"a second group added to the rule",
         [] {
             ASSERT_TRUE(
                 SavePrizeRule(1, {TRuleMode::OnlyGroups, {QString::fromUtf8("研发部"), QString::fromUtf8("财务部")}}));
         },
         People(1, 10) + People(21, 30)},
        {"the rule turned round",
         [] {
             ASSERT_TRUE(SavePrizeRule(1, {TRuleMode::ExceptGroups, {QString::fromUtf8("研发部")}}));
         },
         People(11, 30)},
        {"someone moved to another group",
         [this] { Exec(QString::fromUtf8("update tb_NameInfo set GroupName = '研发部' where NameID = 11")); },
         People(12, 30)},
        {"someone left out", [this] { LeaveOut(QString::fromUtf8("'员工30'")); }, People(12, 29)},
        {"the mark taken off", [this] { Exec("update tb_NameInfo set LeftOut = 0"); }, People(12, 30)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(FSession.PoolIsStale());
        c.change();
        EXPECT_TRUE(FSession.PoolIsStale());
        EXPECT_EQ(FSession.EligibleCount(), c.pool.size());
        EXPECT_EQ(Pool(), Sorted(c.pool));
        EXPECT_EQ(FSession.EligibleCount(), c.pool.size());
    }

    // The other prize has no rule: planning it makes the kept pool stale without any write, and its line
    // is the usual one.
    ASSERT_TRUE(FSession.PlanChosenPrize(2));
    EXPECT_TRUE(FSession.PoolIsStale());
    EXPECT_EQ(FSession.StatusText(),
              QString::fromUtf8("准备抽取 普通奖，本轮抽取 1 名（第1轮 / 总5轮，已抽0名 / 共 5名）"));
    EXPECT_EQ(Pool(), Sorted(People(1, 30)));
}

// A prize chosen out of order is planned next and drawn once; then the order goes on as set. A prize
// without places left cannot be chosen.
TEST_F(PrizeRuleTest, AChosenPrizeIsPlannedNextAndThenTheOrderGoesOn)
{
    ASSERT_TRUE(InsertPrize(QString::fromUtf8("三等奖"), 2, 1, "", "", 1));
    ASSERT_TRUE(InsertPrize(QString::fromUtf8("二等奖"), 2, 1, "", "", 2));
    ASSERT_TRUE(InsertPrize(QString::fromUtf8("一等奖"), 1, 1, "", "", 3));
    ASSERT_TRUE(FSession.PrepareNextPrize());
    EXPECT_EQ(FSession.Title(), QString::fromUtf8("三等奖"));

    std::vector<QString> offered;
    for (const TPrizeChoice &p : FSession.PrizesWithPlacesLeft())
        offered.push_back(p.title);
    EXPECT_EQ(offered, (std::vector<QString>{QString::fromUtf8("三等奖"), QString::fromUtf8("二等奖"),
                                             QString::fromUtf8("一等奖")}));

    ASSERT_TRUE(FSession.PlanChosenPrize(3));
    EXPECT_EQ(FSession.Title(), QString::fromUtf8("一等奖"));
    // A plan made again (after a change elsewhere) keeps the choice until one of its draws is recorded.
    ASSERT_TRUE(FSession.PrepareNextPrize());
    EXPECT_EQ(FSession.Title(), QString::fromUtf8("一等奖"));
    FSession.BeginDraw();
    FSession.LoadCandidatePool();
    ASSERT_TRUE(FSession.Tick());
    FSession.SetStatus(TDrawSession::GamePause);
    ASSERT_TRUE(FSession.RecordStop());
    EXPECT_EQ(Column("select count(*) from tb_Name where PrizeID = 3"), QStringList{"1"});

    ASSERT_TRUE(FSession.PrepareNextPrize());
    EXPECT_EQ(FSession.Title(), QString::fromUtf8("三等奖"));
    offered.clear();
    for (const TPrizeChoice &p : FSession.PrizesWithPlacesLeft())
        offered.push_back(p.title);
    EXPECT_EQ(offered, (std::vector<QString>{QString::fromUtf8("三等奖"), QString::fromUtf8("二等奖")}));
    // The full prize is not planned: the order as set instead.
    ASSERT_TRUE(FSession.PlanChosenPrize(3));
    EXPECT_EQ(FSession.Title(), QString::fromUtf8("三等奖"));
}

// The rule as stored and read back, and its texts on the screen and in the prize list.
TEST_F(PrizeRuleTest, ARuleIsStoredWithItsPrizeAndShownInWords)
{
    ASSERT_TRUE(InsertPrize(QString::fromUtf8("部门奖"), 3, 1, "", "", 1));
    EXPECT_EQ(ReadPrizeRule(1), TPrizeRule());
    EXPECT_EQ(GroupsPresent(),
              (QStringList{QString::fromUtf8("市场部"), QString::fromUtf8("研发部"), QString::fromUtf8("财务部")}));
    struct Case {
        TPrizeRule rule;
        const char *screen;
        const char *column;
    };
    const QString it = QString::fromUtf8("研发部"), it2 = QString::fromUtf8("市场部"),
                  quote = QString::fromUtf8("O'Brien 组");
    const Case cases[] = {
        {{}, "", "全部人员"},
        {{TRuleMode::ExceptGroups, {}}, "", "全部人员"},
        {{TRuleMode::OnlyGroups, {it2, it}}, "抽取范围：市场部、研发部", "仅 市场部、研发部"},
        {{TRuleMode::ExceptGroups, {it2, it}}, "抽取范围：除 市场部、研发部 以外", "除 市场部、研发部 以外"},
        {{TRuleMode::OnlyGroups, {quote}}, "抽取范围：O'Brien 组", "仅 O'Brien 组"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        ASSERT_TRUE(SavePrizeRule(1, c.rule));
        const TPrizeRule read = ReadPrizeRule(1);
        EXPECT_EQ(read, c.rule);
        EXPECT_EQ(RuleScreenText(read), QString::fromUtf8(c.screen));
        EXPECT_EQ(RuleColumnText(read), QString::fromUtf8(c.column));
    }
    // The rule goes with its prize.
    ASSERT_TRUE(DeletePrize(1));
    EXPECT_EQ(Column("select count(*) from tb_PrizeRuleGroup"), QStringList{"0"});
}
