/*
 * Computes the draw screen's numbers and texts as free functions with no shared state. PlanDraw
 * turns a prize's totals into the plan of the coming draw, the StatusText overloads format that
 * plan, and RunningStatusText rewrites the finished line once the draw starts. BoardText assembles
 * the results board from per-prize sections. The placement functions are plain integer arithmetic
 * on pixel sizes. FitNames searches column counts for the largest font scale at which a draw's
 * names fit, and falls back to a clipped grid at the smallest readable size.
 */
#include "core/draw/DrawLogic.h"

#include <algorithm>
#include <stdexcept>

TDrawPlan PlanDraw(int allNum, int hadNum, int perNum)
{
    // A zero or negative per-draw count is refused before any division below can use it.
    if (perNum <= 0)
        throw std::runtime_error(QStringLiteral("奖项的每次抽取人数必须大于 0，请在“设置奖项”中修改。").toStdString());
    TDrawPlan p;
    p.allNum = allNum;
    p.hadNum = hadNum;
    p.unNum = allNum - hadNum;
    p.perNum = perNum;
    // Takes the remainder when less than a full draw is left: all 10, had 8, per 4 gives unNum 2
    // and curNum 2.
    p.curNum = p.unNum >= perNum ? perNum : p.unNum;
    // Whole-number forms of ceil(all / per) and trunc(had / per + 1), in 64 bits so that no count overflows.
    const int64_t all = allNum, per = perNum;
    // For all 10, per 4: (10 + 3) / 4 = 3. For a negative total the truncating division already
    // rounds up: all −5, per 4 gives −(5 / 4) = −1 = ceil(−1.25).
    p.allTimes = static_cast<int>(all > 0 ? (all + per - 1) / per : -((-all) / per));
    // For per 4: had 0 gives draw 1, had 4 gives draw 2, and had 8 gives draw 3.
    p.curTimes = static_cast<int>(hadNum / per + 1);
    return p;
}

QString StatusText(const QString &title, const TDrawPlan &plan)
{
    return QStringLiteral("准备抽取 ") + title + QStringLiteral("，") + QStringLiteral("本轮抽取 ") +
           QString::number(plan.curNum) + QStringLiteral(" 名") + QStringLiteral("（第") +
           QString::number(plan.curTimes) + QStringLiteral("轮 / 总") + QString::number(plan.allTimes) +
           QStringLiteral("轮，") + QStringLiteral("已抽") + QString::number(plan.hadNum) + QStringLiteral("名 / 共 ") +
           QString::number(plan.allNum) + QStringLiteral("名）");
}

QString StatusText(const QString &title, const TDrawPlan &plan, int eligible)
{
    QString s = StatusText(title, plan);
    const QString after = QStringLiteral("本轮抽取 ") + QString::number(plan.curNum) + QStringLiteral(" 名");
    // The title comes before the phrase, so lastIndexOf finds the generated phrase even when the
    // title contains the same words. The count then goes directly after it.
    s.insert(s.lastIndexOf(after) + after.size(), QStringLiteral("，可抽 %1 人").arg(eligible));
    return s;
}

QString RunningStatusText(const QString &statusText)
{
    QString s = statusText;
    // Only the first occurrence changes, which is the leading word, because the title follows it.
    const qsizetype at = s.indexOf(QStringLiteral("准备"));
    if (at >= 0)
        s.replace(at, 2, QStringLiteral("正在"));
    return s;
}

QString TrimControls(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    // Compares UTF-16 units, so tab, CR, LF, space and the other C0 controls go. Wider spaces such
    // as U+3000 stay.
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString PrizeInfoText(const QString &title, const QString &prizeTitle)
{
    QString s = QStringLiteral("奖项：") + title;
    // Only the blank test uses the trimmed text; the prize name is appended untrimmed.
    if (!TrimControls(prizeTitle).isEmpty())
        s += QStringLiteral("\r奖品：") + prizeTitle;
    return s;
}

QString PreviewText(const QStringList &names)
{
    QString s;
    for (const QString &n : names)
        s += n + QStringLiteral("\r\n");
    return s;
}

QString BoardRule()
{
    return QString(26, QChar(0x00A8));
}

QString BoardText(const QString &mainTitle, const std::vector<TBoardPrize> &prizes)
{
    QString r;
    for (const TBoardPrize &p : prizes) {
        // A prize without winners gets no section at all, not even its heading.
        if (p.winners.isEmpty())
            continue;
        // Each section starts with CR, which also ends the rule line or the previous section's
        // last winner.
        r += '\r' + p.title + QStringLiteral("（") + p.allNum + QStringLiteral("名）") + '\r';
        if (!TrimControls(p.prizeTitle).isEmpty())
            r += QStringLiteral("（奖品：") + p.prizeTitle + QStringLiteral("）") + '\r';
        for (const QString &w : p.winners)
            r += w + '\r';
    }
    return mainTitle + '\r' + QStringLiteral("抽奖结果") + '\r' + BoardRule() + r;
}

int CentredLeft(int available, int width)
{
    // Truncates toward zero: available 100 and width 103 give −3 / 2 = −1.
    return (available - width) / 2;
}

int CentredLeftRoundedUp(int available, int width)
{
    const int d = available - width;
    // d = 3 gives 2. d = −3 gives −3 / 2 = −1 = ceil(−1.5), since truncation already rounds up for
    // negatives.
    return d >= 0 ? (d + 1) / 2 : d / 2; // ceil of d / 2 for either sign
}

int LuckyTop(int clientHeight, int subTitleTop, int subTitleHeight, int luckyHeight)
{
    return (clientHeight + subTitleTop - subTitleHeight - luckyHeight) / 2;
}

int TitleLeft(int screenWidth, int labelWidth, int marginLeft, int marginRight)
{
    return CentredLeft(screenWidth, labelWidth) + marginLeft - marginRight;
}

int TitleTop(int marginTop, int offset, int marginBottom)
{
    return marginTop + offset - marginBottom;
}

int ScrollTop(int top, int labelHeight, int clientHeight, int bottomStripHeight)
{
    const int next = top - 1;
    // Moves up one pixel per call. With labelHeight 200, top −200 gives next −201, which is above
    // the limit, so the board restarts at the strip's top.
    return next < -labelHeight ? clientHeight - bottomStripHeight : next;
}

namespace {

// The largest scale (at most 1) at which `count` names fit in `columns` columns.
double ScaleFor(int columns, int count, int widestName, int lineHeight, int columnGap, int areaWidth, int areaHeight)
{
    // Rows round up: 10 names in 3 columns need 4 rows.
    const int rows = (count + columns - 1) / columns;
    const double width = double(columns) * widestName + double(columns - 1) * columnGap;
    const double height = double(rows) * lineHeight;
    // The scale is the tighter of the width and height ratios, capped at 1. A zero or negative
    // extent counts as fitting.
    return std::min({1.0, width > 0 ? areaWidth / width : 1.0, height > 0 ? areaHeight / height : 1.0});
}

struct TNameGrid {
    int columns;
    int rows;
};

// How many columns and rows of names fit at a scale.
TNameGrid GridAt(double scale, int widestName, int lineHeight, int columnGap, int areaWidth, int areaHeight)
{
    const double gap = columnGap * scale, widest = widestName * scale;
    // n columns need n·widest + (n−1)·gap ≤ width, so n = (width + gap) / (widest + gap). Both
    // counts are at least 1 even when nothing fits.
    return {std::max(1, int((areaWidth + gap) / (widest + gap))), std::max(1, int(areaHeight / (lineHeight * scale)))};
}

} // namespace

TNameLayout FitNames(int count, int widestName, int lineHeight, int columnGap, int areaWidth, int areaHeight,
                     int minLineHeight)
{
    TNameLayout best;
    // For no names or no usable area, the layout stays at one column, full size, and every name
    // shown.
    best.shown = std::max(0, count);
    if (count <= 0 || lineHeight <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return best;
    widestName = std::max(1, widestName);
    best.scale = 0;
    // More columns shorten the height but widen the width. A later count replaces the best only
    // when it is clearly larger, so ties keep fewer columns.
    for (int columns = 1; columns <= count; ++columns) {
        const double scale = ScaleFor(columns, count, widestName, lineHeight, columnGap, areaWidth, areaHeight);
        if (scale > best.scale + 1e-9) {
            best.columns = columns;
            best.scale = scale;
        }
        if (scale >= 1.0)
            break; // the full size fits: no more columns than needed
    }
    // minLineHeight 12 with lineHeight 40 gives 0.3. A minimum at or above the line height gives
    // 1.
    const double minScale = std::min(1.0, double(minLineHeight) / lineHeight);
    if (best.scale >= minScale)
        return best;
    // Too many for a readable size: as many as fit at the smallest size, the last line kept for the count.
    const TNameGrid grid = GridAt(minScale, widestName, lineHeight, columnGap, areaWidth, areaHeight);
    best.scale = minScale;
    best.columns = grid.columns;
    // The −1 frees one cell for the MoreNamesText line.
    best.shown = std::clamp(grid.columns * grid.rows - 1, 0, count);
    return best;
}

int NamesShownWhole(int widestName, int lineHeight, int columnGap, int areaWidth, int areaHeight, int minLineHeight)
{
    if (lineHeight <= 0)
        return 0;
    // Uses the same grid as FitNames's fallback but reserves no cell for the count line.
    const TNameGrid grid = GridAt(std::min(1.0, double(minLineHeight) / lineHeight), std::max(1, widestName),
                                  lineHeight, columnGap, areaWidth, areaHeight);
    return grid.columns * grid.rows;
}

QString MoreNamesText(int count)
{
    return QStringLiteral("…等 %1 名").arg(count);
}

QString WinnersPageText(int page, int pages, int count)
{
    return QStringLiteral("第 %1 / %2 页，共 %3 名").arg(page).arg(pages).arg(count);
}
