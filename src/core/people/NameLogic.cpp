#include "core/people/NameLogic.h"

#include "core/data/LuckyHelper.h"
#include "core/data/NameInfo.h"
#include "core/data/SqliteHelper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

QStringList SplitLines(const QString &text)
{
    QStringList lines;
    qsizetype begin = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        // Every line break Unicode knows ends a line: a list typed with Shift+Enter in a word processor
        // pastes with VT or U+2028 between its names.
        const QChar c = text[i];
        if (!IsLineBreak(c))
            continue;
        lines << text.mid(begin, i - begin);
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        begin = i + 1;
    }
    if (begin < size)
        lines << text.mid(begin);
    return lines;
}

namespace {

// Cut from the ends of a line: blanks and control characters up to code 32, the other control characters
// and the zero-width ones, none of which shows. Other blanks (the full-width blank, NBSP) are part of the
// name: the window asks the organiser to pad names to one length, and that is how it is done.
bool CutAtEnds(QChar c)
{
    const char16_t u = c.unicode();
    return u <= u' ' || c.category() == QChar::Other_Control || u == 0x200B || u == 0x200C || u == 0x200D ||
           u == 0x2060 || u == 0xFEFF;
}

} // namespace

QString TrimName(const QString &line)
{
    qsizetype begin = 0, end = line.size();
    while (begin < end && CutAtEnds(line[begin]))
        ++begin;
    while (end > begin && CutAtEnds(line[end - 1]))
        --end;
    // A line of blanks alone (full-width ones too) names nobody.
    if (std::all_of(line.begin() + begin, line.begin() + end, [](QChar c) { return c.isSpace() || CutAtEnds(c); }))
        return QString();
    return line.mid(begin, end - begin);
}

QString UnstorableLinesText(int lines)
{
    return lines > 0
               ? QStringLiteral("有 %1 行含有无法保存的字符（文件可能是 UTF-16 编码），这些行没有导入。").arg(lines)
               : QString();
}

int LineCountOfBlocks(int blockCount, bool lastBlockEmpty)
{
    // A document always has one block; an empty last block is what a final break leaves behind.
    return lastBlockEmpty ? std::max(0, blockCount - 1) : blockCount;
}

int DigitCount(qint64 value)
{
    int digits = 1;
    for (quint64 v = value < 0 ? 0 - quint64(value) : quint64(value); v >= 10; v /= 10)
        ++digits;
    return digits;
}

QString PaddedNumber(qint64 value, int width)
{
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    const QString digits = QString::number(magnitude).rightJustified(std::clamp(width, 0, MaxPadWidth), u'0');
    return value < 0 ? u'-' + digits : digits;
}

QString GeneratedText(const QString &prefix, qint64 value, int width, const QString &suffix)
{
    return Trim(prefix) + PaddedNumber(value, width) + Trim(suffix);
}

int MinimumWidth(const QString &endField)
{
    return static_cast<int>(endField.size());
}

QString PreviewText(const QString &prefix, qint64 start, qint64 end, int width, const QString &suffix)
{
    return GeneratedText(prefix, start, width, suffix) + QStringLiteral(" - ") +
           GeneratedText(prefix, end, width, suffix);
}

int RunWidth(int widthField, qint64 end)
{
    return std::max(widthField, DigitCount(end));
}

bool IsExcluded(const QString &text, bool removeOn, const QString &removeStr)
{
    return removeOn && !removeStr.isEmpty() && text.contains(removeStr);
}

std::function<void()> LiveEvery(int intervalMs, std::function<void()> show)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto last = std::make_shared<qint64>(-1);
    return [=] {
        const qint64 now = clock->elapsed();
        if (*last >= 0 && now - *last < intervalMs)
            return;
        *last = now;
        show();
        QCoreApplication::processEvents();
    };
}

QString ImportLostText(int lost)
{
    return lost > 0 ? QStringLiteral("本次导入有 %1 条没有保存到数据库（已从“已保存”中减去），请重新导入这些名单。")
                          .arg(lost)
                    : QString();
}

QString NumbersLostText(int lost)
{
    return lost > 0
               ? QStringLiteral("本次生成有 %1 个号码没有保存到数据库（已从“已保存”中减去），请重新生成。").arg(lost)
               : QString();
}

TImportPerson PastedPerson(const QString &line)
{
    if (!line.contains(u'\t'))
        return {line, {}, {}, false};
    const QStringList fields = line.split(u'\t');
    return {fields.value(0), fields.value(2), fields.value(1), false};
}

QList<TImportPerson> PastedPeople(const QStringList &lines)
{
    QList<TImportPerson> people;
    people.reserve(lines.size());
    for (const QString &line : lines)
        people << PastedPerson(line);
    return people;
}

bool IsLeftOutMark(const QString &cell)
{
    static const QStringList Marks = {QStringLiteral("1"),          QStringLiteral("是"),     QStringLiteral("yes"),
                                      QStringLiteral("y"),          QStringLiteral("true"),   QStringLiteral("不参加"),
                                      QStringLiteral("不参加抽奖"), QStringLiteral("不参与"), QStringLiteral("√"),
                                      QStringLiteral("✓"),          QStringLiteral("✔")};
    return Marks.contains(AsciiLower(TrimName(cell)));
}

QString NameWithWorkID(const QString &name, const QString &workId)
{
    return name + u'(' + workId + u')';
}

namespace {

// The names that people with different work numbers share within one run: each of them is stored with
// their work number, the first one too.
QSet<QString> SharedNames(const QList<TImportPerson> &people)
{
    QHash<QString, QString> firstWorkId;
    QSet<QString> shared;
    for (const TImportPerson &person : people) {
        if (person.workId.isEmpty())
            continue;
        const QString workId = TrimName(person.workId);
        const QString key = AsciiLower(TrimName(person.name));
        if (workId.isEmpty() || key.isEmpty())
            continue;
        const auto seen = firstWorkId.constFind(key);
        if (seen == firstWorkId.cend())
            firstWorkId.insert(key, workId);
        else if (*seen != workId)
            shared.insert(key);
    }
    return shared;
}

} // namespace

void ImportPeople(const QList<TImportPerson> &people, TImportCounts &counts, const std::function<void()> &live)
{
    const QSet<QString> shared = SharedNames(people);
    std::optional<QSet<QString>> workIds; // read once the first work number comes, so plain lists never ask
    // One transaction with chunked commits: a per-row commit makes tens of thousands of lines take
    // minutes, and a crash still loses at most the current chunk.
    constexpr int ChunkRows = 500;
    TSQLiteBatch batch(DataFolder::DatabaseFile, ChunkRows);
    // What the stored people carry goes in a hundred at a time (a statement each would double the import's
    // time), and always before the commit of their names' chunk: a name and its work number stand or fall
    // together, also when an error ends the run.
    std::vector<std::pair<qint64, TNameInfo>> infos;
    int stored = 0;
    const auto storeInfos = [&infos] {
        InsertInfos(infos);
        infos.clear();
    };
    const auto storeLeftInfos = qScopeGuard([&storeInfos] {
        try {
            storeInfos(); // an error ends the run: what was stored keeps what it carries
        } catch (const std::exception &) {
            // the database went away under the run; its error is on its way up already
        }
    });
    for (const TImportPerson &person : people) {
        if (live)
            live();
        const QString name = TrimName(person.name);
        if (name.isEmpty()) {
            ++counts.Empty;
            continue;
        }
        const TNameInfo info{TrimName(person.workId), TrimName(person.group), person.leftOut};
        if (!IsStorableText(name) || !IsStorableText(info.workId) || !IsStorableText(info.group)) {
            // A line no statement can hold (a NUL from a pasted UTF-16 file) is counted, and the lines are
            // told about together after the run, not one box each.
            ++counts.Unstorable;
            continue;
        }
        QString title = name;
        bool titleFree = false; // known to be on nobody
        if (!info.workId.isEmpty()) {
            if (!workIds)
                workIds = StoredWorkIDs();
            if (workIds->contains(info.workId)) {
                ++counts.Repeated;
                continue;
            }
            if (shared.contains(AsciiLower(name))) {
                title = NameWithWorkID(name, info.workId);
            } else if (const std::optional<QString> holder = WorkIDOfName(name)) {
                // The name is on the list: without a work number it is this person, imported before
                // without one (counted as repeated below); with another one it is a namesake.
                if (!holder->isEmpty())
                    title = NameWithWorkID(name, info.workId);
            } else {
                titleFree = true;
            }
        }
        if (!titleFree && NameExists(title)) {
            ++counts.Repeated;
        } else if (InsertName(title)) {
            if (!info.IsEmpty())
                infos.emplace_back(LastInsertId(), info);
            if (infos.size() >= 100 || (!infos.empty() && (stored + 1) % ChunkRows == 0))
                storeInfos();
            ++stored;
            ++counts.Saved;
            batch.RowDone();
            if (workIds && !info.workId.isEmpty())
                workIds->insert(info.workId);
        }
    }
    storeInfos();
    const int lost = batch.Finish();
    counts.Saved -= lost;
    counts.Lost += lost;
}

void ImportLines(const QStringList &lines, TImportCounts &counts, const std::function<void()> &live)
{
    QList<TImportPerson> people;
    people.reserve(lines.size());
    for (const QString &line : lines)
        people << TImportPerson{line, {}, {}, false};
    ImportPeople(people, counts, live);
}

QString LargeRunQuestion(qint64 numbers)
{
    return QStringLiteral("将生成 %1 个号码，确定吗？").arg(numbers);
}

QString StoppedRunText(int saved)
{
    return QStringLiteral("已停止生成号码，本次已保存 %1 个号码。").arg(saved);
}

void GenerateNumbers(const TNumberRun &run, TNumberCounts &counts, const std::function<void()> &live,
                     const std::function<bool()> &stopped)
{
    if (run.End < run.Start)
        return;
    // A prefix or suffix no statement can hold would fail every number: its insert shows why, once.
    // (Only the digits differ from number to number, so the first text tells for all.)
    if (const QString first = GeneratedText(run.Prefix, run.Start, run.Width, run.Suffix); !IsStorableText(first)) {
        InsertName(first);
        return;
    }
    TSQLiteBatch batch;
    for (qint64 v = run.Start; v <= run.End; ++v) {
        if (live)
            live();
        if (stopped && stopped()) {
            counts.Stopped = true;
            break;
        }
        const QString text = GeneratedText(run.Prefix, v, run.Width, run.Suffix);
        if (NameExists(text)) {
            ++counts.Repeated;
        } else if (IsExcluded(text, run.RemoveOn, run.RemoveStr)) {
            ++counts.Removed;
        } else if (InsertName(text)) {
            ++counts.Saved;
            batch.RowDone();
        }
    }
    const int lost = batch.Finish();
    counts.Saved -= lost;
    counts.Lost += lost;
}
