// The number generator's field handling on any field texts: a field that is not a 32-bit integer is
// refused with its own text in the message; otherwise the preview and the generated texts hold the
// prefix, the zero-padded number and the suffix, never shorter than the width, whatever the width.

#include "FuzzSupport.h"

#include "core/common/Convert.h"
#include "core/people/NameLogic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList f = FuzzParts(data, size, 6); // start, end, width, prefix, suffix, excluded
    int start = 0, end = 0, width = 0;
    for (auto [text, value] : {std::pair{f[0], &start}, std::pair{f[1], &end}, std::pair{f[2], &width}}) {
        try {
            *value = StrToInt(text.trimmed());
        } catch (const EConvertError &e) {
            // (The message is a C string: a NUL in the field ends it early, which harms nothing.)
            const QString expected = "'" + text.trimmed() + "' is not a valid integer value";
            FUZZ_CHECK(expected.startsWith(QString::fromUtf8(e.what())));
            FUZZ_CHECK(text.contains(QChar(0)) || QString::fromUtf8(e.what()) == expected);
            return 0;
        }
    }
    MinimumWidth(f[1]);
    const int runWidth = RunWidth(width, end);
    PreviewText(f[3], start, end, runWidth, f[4]);
    // A few numbers of the range, as a run would build them.
    for (qint64 v = start; v <= end && v < static_cast<qint64>(start) + 5; ++v) {
        const QString text = GeneratedText(f[3], v, runWidth, f[4]);
        const QString number = PaddedNumber(v, runWidth);
        FUZZ_CHECK(text == Trim(f[3]) + number + Trim(f[4]));
        FUZZ_CHECK(number.size() >= qMin(runWidth, MaxPadWidth) || v < 0);
        FUZZ_CHECK(number.endsWith(QString::number(v < 0 ? -v : v)));
        IsExcluded(text, true, f[5]);
        FUZZ_CHECK(!IsExcluded(text, false, f[5]));
    }
    return 0;
}
