// The paste import on any pasted text, into the real database: every line is counted exactly once as
// saved, repeated or empty (a line no statement can hold counts nowhere and the import goes on), every saved line is
// found afterwards exactly as trimmed, and trimming never leaves a control character at either end nor a name of
// blanks alone.

#include "FuzzSupport.h"

#include "core/common/DataFolder.h"
#include "core/data/LuckyHelper.h"
#include "core/data/SqliteHelper.h"
#include "core/people/NameLogic.h"

#include <QTemporaryDir>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static bool ready = [] {
        DataFolder::SetProgramDir(dir.path());
        SetSqlErrorDisplay([](const QString &) {});
        return ProvisionDataFolder().isEmpty();
    }();
    FUZZ_CHECK(ready);
    static TSQLiteBatch batch; // one transaction for the run keeps the disk out of the loop

    const QString text = FuzzText(data, size);
    const QStringList lines = SplitLines(text);
    for (const QString &line : lines) {
        for (const char16_t brk : {u'\n', u'\r', u'\v', u'\f', u'\u0085', u'\u2028', u'\u2029'})
            FUZZ_CHECK(!line.contains(QChar(brk)));
        const QString trimmed = TrimName(line);
        FUZZ_CHECK(TrimName(trimmed) == trimmed);
        // No control character at either end; full-width blanks may stay there, but not alone.
        FUZZ_CHECK(trimmed.isEmpty() ||
                   (trimmed.front().unicode() > 32 && trimmed.front().category() != QChar::Other_Control &&
                    trimmed.back().unicode() > 32 && trimmed.back().category() != QChar::Other_Control));
        FUZZ_CHECK(trimmed.isEmpty() ||
                   std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return !c.isSpace(); }));
        FUZZ_CHECK(line.contains(trimmed));
    }
    if (!text.isEmpty() && !text.endsWith('\n') && !text.endsWith('\r'))
        FUZZ_CHECK(!lines.isEmpty());

    // Every line is counted once: saved, repeated, empty, or holding what no statement can hold.
    TImportCounts counts;
    ImportLines(lines, counts, [] {});
    FUZZ_CHECK(counts.Saved + counts.Repeated + counts.Empty + counts.Unstorable + counts.Lost == lines.size());
    for (const QString &line : lines) {
        const QString trimmed = TrimName(line);
        if (!trimmed.isEmpty() && IsStorableText(trimmed))
            FUZZ_CHECK(NameExists(trimmed));
    }
    batch.RowDone();
    return 0;
}
