#pragma once
// The budgets a figure must meet. Each check gives the "(needs ...)" text for the line that prints the
// figure, marked when the figure misses it, and remembers the miss; a program ends with BudgetVerdict(),
// which names every figure over its budget on lines of their own ("over budget: ...", collected by
// scripts/bench) and gives the exit code: 0 only when every budget was met.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace BudgetDetail {

inline std::vector<std::string> &Misses()
{
    static std::vector<std::string> misses;
    return misses;
}

// A number as printed beside its unit.
inline std::string Number(const char *format, double value, const char *unit)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text + std::string(unit);
}

inline std::string Check(const char *what, double figure, const char *relation, double limit, bool met,
                         const char *unit)
{
    const std::string need = std::string("(needs ") + relation + " " + Number("%g", limit, unit);
    if (met)
        return need + ")";
    Misses().push_back(std::string(what) + ": " + Number("%.4g", figure, unit) + " " + need + ")");
    return need + ") - OVER BUDGET";
}

} // namespace BudgetDetail

// The figure must not exceed `limit`; `unit` follows the numbers as printed (" ms", " MB", "x", "").
inline std::string AtMost(const char *what, double figure, double limit, const char *unit = "")
{
    return BudgetDetail::Check(what, figure, "<=", limit, figure <= limit, unit);
}

// The figure must reach `limit` (a speed-up, say).
inline std::string AtLeast(const char *what, double figure, double limit, const char *unit = "")
{
    return BudgetDetail::Check(what, figure, ">=", limit, figure >= limit, unit);
}

// A condition that is no figure (every row recorded, no error shown): a miss when false.
inline void MustHold(const char *what, bool holds)
{
    if (!holds)
        BudgetDetail::Misses().push_back(std::string(what) + ": does not hold");
}

// Names every miss and gives the program's exit code.
inline int BudgetVerdict()
{
    for (const std::string &miss : BudgetDetail::Misses())
        std::printf("over budget: %s\n", miss.c_str());
    std::fflush(stdout);
    return BudgetDetail::Misses().empty() ? 0 : 1;
}

// The median of several runs with their spread, for a figure or a ratio that must not rest on one run.
struct TSpread {
    double median = 0;
    double least = 0;
    double most = 0;
};

inline TSpread SpreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}
