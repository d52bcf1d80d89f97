// The list grid at the size of a big company: 100,000 rows of four columns in a real (offscreen) view.
// Prints filling inside one update bracket, one header-click sort, a text lookup, and the participant
// window's reload of 100,000 participants from the database, each the median of five runs, beside its
// budget.

#include "BenchSupport.h"
#include "gui/people/NameFrm.h"
#include "gui/widgets/uVirtualTreeHelper.h"

#include <QApplication>
#include <QHeaderView>
#include <QtTest>

#include <cstdio>

namespace {

constexpr int Rows = 100000;

void Fill(TVirtualTreeAdapter &grid)
{
    grid.Clear();
    grid.BeginUpdate();
    grid.AddRow(Rows);
    for (int r = 0; r < Rows; ++r) {
        grid.SetCell(0, r, QString::number(r + 1));
        grid.SetCell(1, r, QString::number(1000 + r));
        // Names in a shuffled order, Chinese and Latin, some numeric.
        const int k = (r * 7919) % Rows;
        grid.SetCell(2, r,
                     k % 3 == 0   ? QStringLiteral("员工%1号").arg(k)
                     : k % 3 == 1 ? QStringLiteral("Name %1").arg(k)
                                  : QString::number(k));
        grid.SetCell(3, r, r % 10 == 0 ? QStringLiteral("一等奖") : QString());
    }
    grid.EndUpdate();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TGridView view;
    view.resize(800, 600);
    TVirtualTreeAdapter grid(&view, true);
    grid.AddColumn(QStringLiteral("序号"), 70, true);
    grid.AddColumn(QStringLiteral("id"), 30, false);
    grid.AddColumn(QStringLiteral("抽奖显示内容(不能重复)"), 300, true);
    grid.AddColumn(QStringLiteral("中奖奖项"), 150, true);
    view.show();
    QCoreApplication::processEvents();

    const double fill = Runs(5, [&](int) { Fill(grid); }).median;
    QCoreApplication::processEvents();

    QHeaderView *header = view.horizontalHeader();
    const QPoint nameHeader(header->sectionViewportPosition(2) + 20, header->height() / 2);
    const double sort =
        Runs(5, [&](int) { QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeader); }).median;
    QCoreApplication::processEvents();

    const double refill = Runs(5, [&](int) { Fill(grid); }).median; // a reload while sorted: fill + re-sort
    int found = -1;
    const double find =
        Runs(5, [&](int) { found = grid.GetNodeIndexByText(2, QStringLiteral("name 4242"), true); }).median;

    // The participant window over a database of 100,000 participants, a tenth of them winners.
    QTemporaryDir dir;
    PrepareBenchProgramFolder(dir);
    ExecuteSQL(QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, Sort) values ('一等奖', 10000, 100, 1)"));
    ExecuteSQL(
        QStringLiteral("insert into tb_Name(Title, PrizeID) with recursive c(x) as (select 1 union all "
                       "select x + 1 from c where x < %1) select '员工' || x, case when x % 10 = 0 then 1 end from c")
            .arg(Rows));
    TfrmName frmName;
    frmName.resize(900, 600);
    frmName.show();
    QCoreApplication::processEvents();
    const double nameList = Runs(5, [&](int) { frmName.ShowNameList(false); }).median;
    const double luckyList = Runs(5, [&](int) { frmName.ShowNameList(true); }).median;

    std::printf("grid with %d rows of 4 columns          measured    budget\n", Rows);
    std::printf("fill inside one update bracket         %7.1f ms   %s\n", fill,
                AtMost("fill of the grid", fill, 300, " ms").c_str());
    std::printf("one header-click sort                  %7.1f ms   %s\n", sort,
                AtMost("one header-click sort", sort, 300, " ms").c_str());
    std::printf("reload while sorted (fill + re-sort)   %7.1f ms\n", refill);
    std::printf("GetNodeIndexByText (fuzzy, all rows)   %7.1f ms   %s   (found row %d)\n", find,
                AtMost("GetNodeIndexByText", find, 50, " ms").c_str(), found);
    std::printf("ShowNameList, %d participants        %7.1f ms   %s\n", Rows, nameList,
                AtMost("ShowNameList of 100,000 participants", nameList, 500, " ms").c_str());
    std::printf("ShowNameList, winners only (%d)     %7.1f ms\n", Rows / 10, luckyList);
    return BudgetVerdict();
}
