// Draws under a prize's rule with 100,000 participants in 200 groups and a rule of 20 groups, measured in
// one run on a 1920 × 1080 draw screen: the first Space after a rule change against the first Space of the
// same prize without a rule (both read the pool), Space with the pool kept under the rule, and the count of
// the eligible that the status line shows, from the kept pool and counted by the engine.

#include "BenchSupport.h"
#include "core/data/LuckyHelper.h"
#include "core/data/PrizeRule.h"
#include "core/data/SqliteHelper.h"
#include "core/draw/DrawSession.h"
#include "gui/draw/CuePlayer.h"
#include "gui/draw/MainFrm.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <vector>

namespace {

// Twenty of the 200 groups, from `first` on, every tenth.
TPrizeRule TwentyGroups(int first)
{
    TPrizeRule rule{TRuleMode::OnlyGroups, {}};
    for (int g = 0; g < 20; ++g)
        rule.groups << QStringLiteral("部门%1").arg(first + g * 10, 3, 10, QChar('0'));
    rule.groups.sort();
    return rule;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    SelectMediaBackend();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    PrepareBenchProgramFolder(dir);

    InsertPrize(QStringLiteral("部门奖"), 100000, 100, "", "", 1);
    const qint64 prize = QueryTable("select max(id) from tb_Prize")->FieldAsInteger(0);
    {
        TSQLiteBatch batch;
        for (int i = 0; i < 100000; ++i) {
            InsertName(QStringLiteral("员工%1").arg(i, 6, 10, QChar('0')));
            batch.RowDone();
        }
    }
    ExecuteSQL("insert into tb_NameInfo(NameID, WorkID, GroupName) select id, 'W' || id, '部门' || "
               "substr('00' || (id % 200), -3, 3) from tb_Name");

    TFrmMain frm;
    frm.show();
    frm.setGeometry(0, 0, 1920, 1080);
    QApplication::processEvents();
    auto space = [&] { QTest::keyClick(&frm, Qt::Key_Space); };
    auto tickAndStop = [&] {
        frm.tmrPreviewTimer();
        space();
    };
    space(); // plan

    // By turns: the prize without a rule (read again after the change), with a rule of 20 groups (read
    // again), and the next draw under that rule (kept). The rule changes as from the prize window.
    constexpr int runs = 7;
    std::vector<double> plainRuns, ruleRuns, keptRuns;
    qsizetype rulePool = 0, plainPool = 0;
    bool onlyEligible = true;
    for (int i = 0; i < runs; ++i) {
        SavePrizeRule(prize, {});
        frm.ReplanAfterChange();
        plainRuns.push_back(Ms(space));
        plainPool = frm.NameListAll().size();
        tickAndStop();
        SavePrizeRule(prize, TwentyGroups(i % 10));
        frm.ReplanAfterChange();
        ruleRuns.push_back(Ms(space));
        rulePool = frm.NameListAll().size();
        // The pool read is exactly the rule's groups without their winners.
        onlyEligible = onlyEligible &&
                       rulePool == QueryTable("select count(*) from tb_Name n join tb_NameInfo i on i.NameID = n.id "
                                              "where n.PrizeID is null and i.GroupName in (select GroupName from "
                                              "tb_PrizeRuleGroup)")
                                       ->FieldAsInteger(0);
        tickAndStop();
        keptRuns.push_back(Ms(space));
        tickAndStop();
    }
    const TSpread plain = SpreadOf(plainRuns), rule = SpreadOf(ruleRuns), kept = SpreadOf(keptRuns);

    // The status line's count: from the kept pool while it is current, else counted by the engine.
    TDrawSession session;
    session.PlanChosenPrize(prize);
    session.LoadCandidatePool();
    const double keptCount = Ms([&] { (void)session.EligibleCount(); }, 1000);
    const int eligible = session.EligibleCount();
    ExecuteSQL("update tb_Prize set AllNum = AllNum");
    std::vector<double> countedRuns;
    for (int i = 0; i < runs; ++i)
        countedRuns.push_back(Ms([&] { (void)session.EligibleCount(); }));
    const bool sameCount = session.EligibleCount() == eligible;
    const TSpread counted = SpreadOf(countedRuns);

    std::printf("100,000 participants in 200 groups, a rule of 20 groups, draws of 100 names, window 1920 x 1080;\n"
                "medians of %d runs [least - most]\n",
                runs);
    std::printf("  first Space without a rule (pool of %lld read):   %7.1f ms [%.1f - %.1f]\n", qlonglong(plainPool),
                plain.median, plain.least, plain.most);
    std::printf("  first Space after a rule change (%lld read):      %7.1f ms [%.1f - %.1f]\n", qlonglong(rulePool),
                rule.median, rule.least, rule.most);
    std::printf("    after a rule change / without a rule = %.2f %s\n", rule.median / plain.median,
                AtMost("first Space after a rule change / first Space without a rule", rule.median / plain.median, 1.2)
                    .c_str());
    std::printf("  Space with the pool kept under the rule:           %7.2f ms [%.2f - %.2f] %s\n", kept.median,
                kept.least, kept.most, AtMost("Space with the pool kept under a rule", kept.median, 16, " ms").c_str());
    MustHold("the pool under the rule is its groups' people without a prize", onlyEligible);
    std::printf("  the pool under the rule is exactly its groups' people without a prize: %s\n",
                onlyEligible ? "yes" : "NO");
    std::printf("  eligible count (%d), pool kept:                    %7.4f ms %s\n", eligible, keptCount,
                AtMost("eligible count, pool kept", keptCount, 5, " ms").c_str());
    MustHold("the counted figure equals the kept pool's", sameCount);
    // Counted only when the pool is stale at a plan (after a change of the rule, a group or a mark, or for
    // a prize of another rule): for comparison, beside the reading of the pool that the next Space saves.
    std::printf("  eligible count, counted by the engine (stale):     %7.2f ms [%.2f - %.2f]\n", counted.median,
                counted.least, counted.most);
    CloseDatabases();
    return BudgetVerdict();
}
