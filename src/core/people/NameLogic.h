#pragma once
// The paste import and the number generator without their windows: the lines of a pasted text, the
// trimming rule, the texts of generated numbers, and the two loops that store participants.

#include "core/common/Convert.h"

#include <QString>
#include <QStringList>

#include <functional>

// --- Lines and trimming ---------------------------------------------------------------------------

// The lines of a text, split at CR LF, LF, CR and the paragraph separator U+2029 (how a text
// document keeps its breaks). A break at the very end starts no further line, so an empty text has
// no lines at all.
QStringList SplitLines(const QString &text);

// The number of lines SplitLines gives for a text document of `blockCount` blocks whose last block is
// empty or not: without splitting the whole text again on every keystroke.
int LineCountOfBlocks(int blockCount, bool lastBlockEmpty);

// --- Generated numbers ----------------------------------------------------------------------------

// Decimal digits of a value, sign not counted.
int DigitCount(qint64 value);

// Widths beyond this pad no further: a width field of ten typed digits would otherwise ask for
// gigabytes of zeros, and no ticket number is that long.
inline constexpr int MaxPadWidth = 1000;

// The value in decimal, padded on the left with zeros to at least `width` digits (a minus sign goes
// before the zeros).
QString PaddedNumber(qint64 value, int width);

// The trimmed prefix, the padded value and the trimmed suffix.
QString GeneratedText(const QString &prefix, qint64 value, int width, const QString &suffix);

// The smallest width the preview allows: the number of characters of the end field as it stands.
int MinimumWidth(const QString &endField);

// "<first> - <last>" for the preview label.
QString PreviewText(const QString &prefix, qint64 start, qint64 end, int width, const QString &suffix);

// The width of a run: the width field's value, raised to the digits of the last number.
int RunWidth(int widthField, qint64 end);

// Whether a generated text is left out: only while the switch is on and the digit string is not
// empty, wherever it occurs in the text (prefix and suffix included).
bool IsExcluded(const QString &text, bool removeOn, const QString &removeStr);

// --- Storing loops --------------------------------------------------------------------------------

// The `live` callback of the storing loops for a window: at most once every `intervalMs` milliseconds
// it runs `show` (the counters) and lets the window process its messages, so a long run stays live
// without spending its time in the event loop.
std::function<void()> LiveEvery(int intervalMs, std::function<void()> show);

struct TImportCounts {
    int Saved = 0;
    int Repeated = 0;
    int Empty = 0;
    int Lost = 0;       // counted as saved, then not saved after all (a commit that failed): no longer in Saved
    int Unstorable = 0; // lines holding a character no statement can hold (NUL, a broken surrogate)
};

// A pasted line as a name: blanks and control characters up to code 32, other control characters and
// zero-width characters removed at both ends; other blanks (the full-width blank) stay. A line of nothing
// but blanks of any kind becomes empty.
QString TrimName(const QString &line);
// The one box after a run with lines that could not be stored; empty when there were none.
QString UnstorableLinesText(int lines);

// One participant of an import: the line that becomes the name (trimmed as a pasted line), and what a
// file's or a paste's other columns said about them.
struct TImportPerson {
    QString name;
    QString workId; // 工号
    QString group;  // 分组 (部门)
    bool leftOut = false;
};

// A pasted line: "姓名<TAB>分组<TAB>工号"; a line without a TAB is a name alone, as it always was.
TImportPerson PastedPerson(const QString &line);
QList<TImportPerson> PastedPeople(const QStringList &lines);

// Whether a cell of a "不参加" column marks its row as left out of every draw: 1, 是, yes, y, true, 不参加,
// a tick. An empty cell, 0, 否, no and anything else leave the person in.
bool IsLeftOutMark(const QString &cell);

// The name a person is stored under when their name alone is taken or shared: the work number in brackets,
// 张伟(1001).
QString NameWithWorkID(const QString &name, const QString &workId);

// Stores every person whose name is not stored yet, in one batch, with their work number, group and mark.
// A work number already stored (or met earlier in the run) is the same person again: repeated. People of
// one name with different work numbers are all kept, each under NameWithWorkID. A name already on the list
// without a work number is the same person (the list imported again, now with work numbers): repeated. A
// name on the list with another work number is a namesake: the newcomer is stored under NameWithWorkID,
// and the one on the list keeps the name it has (it may have won, or be in the record under it). People
// without a work number are matched by name alone, as pasted lines always were.
void ImportPeople(const QList<TImportPerson> &people, TImportCounts &counts, const std::function<void()> &live);

// Stores every trimmed line that is not stored yet, in one batch. Each line is stored before the next
// one is checked, so later copies of a line count as repeated. `live` runs before each line. The
// counts are updated in place, so after an error they show the progress up to the failing line.
void ImportLines(const QStringList &lines, TImportCounts &counts, const std::function<void()> &live);

struct TNumberRun {
    qint64 Start = 1;
    qint64 End = 100;
    QString Prefix;
    QString Suffix;
    int Width = 3; // already raised to the digits of End
    bool RemoveOn = true;
    QString RemoveStr;
};

struct TNumberCounts {
    int Saved = 0;
    int Repeated = 0;
    int Removed = 0;
    int Lost = 0;         // as for the import
    bool Stopped = false; // the operator stopped the run before its end
};

// The box after a run that lost rows; empty when nothing was lost.
QString ImportLostText(int lost);
QString NumbersLostText(int lost);

// Stores the generated text of every number from Start to End (none when End < Start), in one batch.
// A stored text counts as repeated before the exclusion is looked at. `live` runs before each number;
// when `stopped` answers true there, the run ends and keeps what it stored (counts.Stopped).
void GenerateNumbers(const TNumberRun &run, TNumberCounts &counts, const std::function<void()> &live,
                     const std::function<bool()> &stopped = {});

// Runs of more numbers than this are confirmed first: a slip of a digit would store millions.
inline constexpr qint64 LargeNumberRun = 100000;
// "将生成 N 个号码，确定吗？"
QString LargeRunQuestion(qint64 numbers);
// The box after a stopped run: how many numbers it stored.
QString StoppedRunText(int saved);
