#include "TestSupport.h"

#include "core/draw/DrawLogic.h"
#include "core/draw/DrawProof.h"

#include <QHash>
#include <QSet>

TEST(DrawPlan, CountsTheComingDraw)
{
    struct Case {
        int all, had, per;
        int curNum, curTimes, allTimes;
    };
    const Case cases[] = {
        {10, 0, 4, 4, 1, 3}, {10, 4, 4, 4, 2, 3}, {10, 8, 4, 2, 3, 3}, // draws of 4, 4, 2
        {10, 0, 3, 3, 1, 4}, {10, 9, 3, 1, 4, 4},                      // the last draw takes 1
        {10, 2, 4, 4, 1, 3}, {10, 6, 4, 4, 2, 3},                      // after a short draw
        {1, 0, 1, 1, 1, 1},  {5, 0, 10, 5, 1, 1},
    };
    for (const Case &c : cases) {
        const TDrawPlan p = PlanDraw(c.all, c.had, c.per);
        EXPECT_EQ(p.curNum, c.curNum) << c.all << "/" << c.had << "/" << c.per;
        EXPECT_EQ(p.curTimes, c.curTimes) << c.all << "/" << c.had << "/" << c.per;
        EXPECT_EQ(p.allTimes, c.allTimes) << c.all << "/" << c.had << "/" << c.per;
        EXPECT_EQ(p.unNum, c.all - c.had);
    }
    EXPECT_THROW(PlanDraw(10, 0, 0), std::runtime_error); // would divide by zero
}

TEST(DrawTexts, StatusLine)
{
    EXPECT_EQ(StatusText("一等奖", PlanDraw(10, 4, 4)),
              "准备抽取 一等奖，本轮抽取 4 名（第2轮 / 总3轮，已抽4名 / 共 10名）");
    EXPECT_EQ(StatusText("一等奖", PlanDraw(10, 8, 4)),
              "准备抽取 一等奖，本轮抽取 2 名（第3轮 / 总3轮，已抽8名 / 共 10名）");
    EXPECT_EQ(StatusText("三等奖", PlanDraw(10, 9, 3)),
              "准备抽取 三等奖，本轮抽取 1 名（第4轮 / 总4轮，已抽9名 / 共 10名）");
    // Only the first "准备" turns into "正在", even when the title holds the word too.
    EXPECT_EQ(RunningStatusText(StatusText("准备奖", PlanDraw(1, 0, 1))),
              "正在抽取 准备奖，本轮抽取 1 名（第1轮 / 总1轮，已抽0名 / 共 1名）");
}

TEST(DrawTexts, PrizeInfoAndPreview)
{
    EXPECT_EQ(PrizeInfoText("一等奖", "笔记本电脑"), "奖项：一等奖\r奖品：笔记本电脑");
    EXPECT_EQ(PrizeInfoText("一等奖", " \t\r\n "), "奖项：一等奖");
    EXPECT_EQ(PrizeInfoText("一等奖", " 电脑 "), "奖项：一等奖\r奖品： 电脑 "); // shown as stored
    EXPECT_EQ(PreviewText({"张三", "1"}), "张三\r\n1\r\n");
    EXPECT_EQ(PreviewText({}), "");
    EXPECT_EQ(TrimControls(QString("\x01 a b\x1f ")), "a b");
}

TEST(DrawPicks, SetsHoldDistinctPeopleAndNeverMoreThanThePool)
{
    const QByteArray seed = DrawProof::FixedSeed(7, 0);
    for (int tick = 1; tick <= 200; ++tick) {
        const std::vector<int> set = DrawProof::PickIndices(seed, tick, 5, 5);
        EXPECT_EQ(set.size(), 5u);
        EXPECT_EQ(QSet<int>(set.begin(), set.end()).size(), 5);
        for (const int at : set)
            EXPECT_TRUE(at >= 0 && at < 5);
    }
    EXPECT_EQ(DrawProof::PickIndices(seed, 1, 2, 3).size(), 2u); // never more than the pool holds
    EXPECT_TRUE(DrawProof::PickIndices(seed, 1, 0, 3).empty());
    int calls = 0;
    DrawProof::PickIndices(seed, 1, 5, 3, [&] { ++calls; });
    EXPECT_EQ(calls, 3);
}

// Everybody is equally likely: chi-square over many sets stays under the 99.9 % critical value, over the
// ticks of one seed and over the first tick of many seeds.
TEST(DrawPicks, AreUniform)
{
    const int pool = 20;
    const int ticks = 20000;
    auto chiSquare = [&](const std::vector<int> &counts, double expected) {
        double chi = 0;
        for (const int n : counts)
            chi += (n - expected) * (n - expected) / expected;
        return chi;
    };
    const double critical = 43.82; // 19 degrees of freedom, 99.9 %
    for (const bool manySeeds : {false, true}) {
        SCOPED_TRACE(manySeeds ? "the first tick of many seeds" : "the ticks of one seed");
        std::vector<int> inSet(pool), first(pool);
        for (int t = 0; t < ticks; ++t) {
            const std::vector<int> set =
                manySeeds ? DrawProof::PickIndices(DrawProof::FixedSeed(20261212, t), 1, pool, 5)
                          : DrawProof::PickIndices(DrawProof::FixedSeed(20261212, 0), t + 1, pool, 5);
            ++first[set.front()];
            for (const int at : set)
                ++inSet[at];
        }
        EXPECT_LT(chiSquare(first, ticks / 20.0), critical);
        EXPECT_LT(chiSquare(inSet, ticks * 5 / 20.0), critical);
    }
}

TEST(ResultsBoard, TextLineByLine)
{
    const QString rule(26, QChar(0xA8));
    EXPECT_EQ(BoardRule(), rule);
    EXPECT_EQ(BoardText("澜岳抽奖软件", {}), "澜岳抽奖软件\r抽奖结果\r" + rule);
    EXPECT_EQ(BoardText("", {{"一等奖", "3", "", {}}}), "\r抽奖结果\r" + rule);

    const std::vector<TBoardPrize> prizes{
        {"一等奖", "3", "笔记本电脑", {"张三", "O'Neil"}}, // drawn in part: the heading still says 3
        {"二等奖", "5", "   ", {"李四"}},                  // a prize name of blanks gives no prize line
        {"三等奖", "9", "书", {}},                         // no winners: absent
    };
    EXPECT_EQ(BoardText("年会", prizes), "年会\r抽奖结果\r" + rule +
                                             "\r一等奖（3名）\r（奖品：笔记本电脑）\r张三\rO'Neil\r"
                                             "\r二等奖（5名）\r李四\r");
}

TEST(Placement, DivisionsTruncateTowardZero)
{
    EXPECT_EQ(CentredLeft(1920, 301), 809);
    EXPECT_EQ(CentredLeft(100, 103), -1); // −1.5 truncates to −1
    EXPECT_EQ(CentredLeftRoundedUp(1920, 301), 810);
    EXPECT_EQ(CentredLeftRoundedUp(100, 103), -1); // −1.5 rounds up to −1
    EXPECT_EQ(CentredLeftRoundedUp(100, 104), -2);
    EXPECT_EQ(LuckyTop(1080, 123, 40, 200), (1080 + 123 - 40 - 200) / 2);
    EXPECT_EQ(LuckyTop(100, 0, 0, 301), -100); // −100.5 truncates to −100
    EXPECT_EQ(TitleLeft(1920, 400, 100, 100), 760);
    EXPECT_EQ(TitleTop(20, 65, 0), 85);
    EXPECT_EQ(TitleTop(0, 65, 20), 45);
}

TEST(Placement, BoardScrollsUpAndReentersAtTheBottomStrip)
{
    EXPECT_EQ(ScrollTop(10, 500, 1080, 36), 9);
    EXPECT_EQ(ScrollTop(-499, 500, 1080, 36), -500); // the last line still touches the top
    EXPECT_EQ(ScrollTop(-500, 500, 1080, 36), 1044); // passed out: back to the top of the bottom strip
}
