/*
 * Turns texts into 32-bit integers and makes small text edits: TryStrToInt parses, while StrToInt
 * and StrToIntDef build on it by throwing or falling back. Trim cuts at code units up to a blank,
 * and IsLineBreak drives BreaksToBlanks.
 */
#include "core/common/Convert.h"

std::optional<int32_t> TryStrToInt(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only plain blanks are skipped, and only before the sign; a trailing blank reaches the digit
    // loop and fails.
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // An empty text, or a sign or prefix with no digits after it, such as "-" or "$", is refused.
    if (i >= n)
        return std::nullopt;

    uint64_t value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // Checked after each digit, so the value stays below 16 × 2^32 and the 64-bit product
        // never overflows.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (base == 16) {
        // Hexadecimal names a bit pattern: $FFFFFFFF is -1.
        const auto bits = static_cast<int32_t>(static_cast<uint32_t>(value));
        // Negation wraps in 32 bits: "-$1" gives -1, and "-$FFFFFFFF" gives 1.
        return negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(bits)) : bits;
    }
    if (negative) {
        // 2147483648 passes only here and becomes INT32_MIN.
        if (value > 2147483648ull)
            return std::nullopt;
        return static_cast<int32_t>(-static_cast<int64_t>(value));
    }
    if (value > 2147483647ull)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

int32_t StrToInt(const QString &text)
{
    if (const auto v = TryStrToInt(text))
        return *v;
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

int32_t StrToIntDef(const QString &text, int32_t def)
{
    return TryStrToInt(text).value_or(def);
}

QString Trim(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every code unit up to U+0020 counts, NUL and controls included; non-ASCII blanks stay.
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

bool IsLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\r' || u == u'\n' || u == u'\v' || u == u'\f' || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString BreaksToBlanks(QString text)
{
    for (QChar &c : text) {
        if (IsLineBreak(c))
            c = u' ';
    }
    return text;
}

QString AsciiLower(const QString &text)
{
    QString s = text;
    for (QChar &c : s) {
        if (c >= 'A' && c <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return s;
}

QString ExceptionText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}
