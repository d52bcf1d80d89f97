#pragma once
// The draw screen's arithmetic and texts, kept apart from the window so tests can check them directly:
// the plan of the next draw, the status line, the prize info text, the picks of a tick, the results
// board and the placement rules. Divisions written "div" truncate toward zero, as C++ does.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// How many names the coming draw of a prize takes, and where it stands among the prize's draws.
struct TDrawPlan {
    int allNum = 0;   // winners of the prize in all
    int hadNum = 0;   // winners already recorded
    int unNum = 0;    // still to draw
    int perNum = 0;   // names per draw
    int curNum = 0;   // names of the coming draw
    int allTimes = 0; // draws in all
    int curTimes = 0; // ordinal of the coming draw, from 1
};

// Raises std::runtime_error for a prize taking no names per draw (it would divide by zero).
TDrawPlan PlanDraw(int allNum, int hadNum, int perNum);

// "准备抽取 一等奖，本轮抽取 4 名（第2轮 / 总3轮，已抽4名 / 共 10名）"
QString StatusText(const QString &title, const TDrawPlan &plan);
// The same with how many can be drawn: "准备抽取 一等奖，本轮抽取 4 名，可抽 412 人（第2轮 / …）".
QString StatusText(const QString &title, const TDrawPlan &plan, int eligible);

// The status line once the draw runs: the first "准备" becomes "正在".
QString RunningStatusText(const QString &statusText);

// Leading and trailing blanks and control characters (everything up to U+0020) removed.
QString TrimControls(const QString &text);

// "奖项：" + title, and on a second line "奖品：" + the prize name when it is not blank.
QString PrizeInfoText(const QString &title, const QString &prizeTitle);

// One name per line, each followed by CR LF.
QString PreviewText(const QStringList &names);

// --- Results board --------------------------------------------------------------------------------

struct TBoardPrize {
    QString title;
    QString allNum;
    QString prizeTitle;
    QStringList winners;
};

// The rule line under the board's heading: 26 diaeresis characters.
QString BoardRule();
// Main title, "抽奖结果", the rule line, then a section per prize with winners; lines end with CR.
QString BoardText(const QString &mainTitle, const std::vector<TBoardPrize> &prizes);

// --- Placement ------------------------------------------------------------------------------------

// (available − width) div 2.
int CentredLeft(int available, int width);
// (available − width) / 2 rounded up.
int CentredLeftRoundedUp(int available, int width);
// Top of the rolling names: (client height + sub-title top − sub-title height − names height) div 2.
int LuckyTop(int clientHeight, int subTitleTop, int subTitleHeight, int luckyHeight);
// A title's place from its margins: centred on the screen width, then moved by the margins.
int TitleLeft(int screenWidth, int labelWidth, int marginLeft, int marginRight);
int TitleTop(int marginTop, int offset, int marginBottom);
// The board's next top edge: one pixel up, and back to the top of the bottom strip once it has passed
// out at the top.
int ScrollTop(int top, int labelHeight, int clientHeight, int bottomStripHeight);

// How the rolling names of one draw are laid out so that every one of them lies inside the area
// between the titles and the status strip: in `columns` columns (filled top to bottom, then left to
// right) at `scale` times the configured font. `shown` names are drawn; when fewer than all, a last
// line "…等 N 名" follows them.
struct TNameLayout {
    int columns = 1;
    double scale = 1.0;
    int shown = 0;
};
// Widths and heights in pixels at the configured font: the widest name, one line's height and the gap
// between columns. The font shrinks only as far as needed, and never below `minLineHeight`; below it
// the layout shows what fits at that height, keeping one line for the count.
TNameLayout FitNames(int count, int widestName, int lineHeight, int columnGap, int areaWidth, int areaHeight,
                     int minLineHeight);
// How many names a draw can show whole at the smallest readable size (the prize editor warns beyond).
int NamesShownWhole(int widestName, int lineHeight, int columnGap, int areaWidth, int areaHeight, int minLineHeight);
// "…等 N 名": the line after the names shown when not all fit.
QString MoreNamesText(int count);
// The line under a page of a stop's winners: "第 1 / 3 页，共 N 名".
QString WinnersPageText(int page, int pages, int count);