// The list grids' header-click comparison and sort on any texts: the comparison is antisymmetric and
// reflexive, agrees with the numeric rule on small numbers, and a sort is a stable permutation.

#include "FuzzSupport.h"

#include "core/grid/GridLogic.h"

#include <algorithm>
#include <cmath>

namespace {

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList cells = FuzzParts(data, size, 8);
    for (const QString &a : cells) {
        FUZZ_CHECK(CompareGridCells(a, a) == 0);
        for (const QString &b : cells) {
            const int ab = Sign(CompareGridCells(a, b));
            FUZZ_CHECK(ab == -Sign(CompareGridCells(b, a)));
            if (IsNumericCell(a) && IsNumericCell(b) && a.size() < 12 && b.size() < 12) {
                // Short numbers are exact enough in long double to check the half-apart rule.
                const long double d =
                    std::strtold(a.toLatin1().constData(), nullptr) - std::strtold(b.toLatin1().constData(), nullptr);
                if (std::fabs(static_cast<double>(d)) > 0.5000001)
                    FUZZ_CHECK(ab == (d > 0 ? 1 : -1));
                else if (std::fabs(static_cast<double>(d)) < 0.4999999)
                    FUZZ_CHECK(ab == 0);
            }
        }
    }

    std::vector<TGridData> rows(static_cast<size_t>(cells.size()));
    for (qsizetype i = 0; i < cells.size(); ++i) {
        rows[static_cast<size_t>(i)].SetValue(0, cells[i]);
        rows[static_cast<size_t>(i)].SetValue(1, QString::number(i));
    }
    const bool descending = size > 0 && (data[0] & 1);
    std::vector<int> order = SortGridRows(rows, 0, descending);
    for (size_t i = 0; i < rows.size(); ++i)
        FUZZ_CHECK(rows[i].Value(1) == QString::number(order[i]));
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < order.size(); ++i)
        FUZZ_CHECK(order[i] == static_cast<int>(i));

    FindGridText(rows, 0, cells.value(0), true);
    EncodeExportText(FuzzUtf16(data, size));
    return 0;
}
