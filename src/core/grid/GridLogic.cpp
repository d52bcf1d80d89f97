#include "core/grid/GridLogic.h"

#include "core/common/Convert.h"

#include <QStringEncoder>

#include <algorithm>
#include <numeric>

void TGridData::SetValue(int index, const QString &text)
{
    if (index < 0 || index >= ValueCount)
        return;
    if (index >= static_cast<int>(FValues.size())) {
        if (text.isEmpty())
            return;
        // Rows are filled cell by cell from the left: room for a usual row at once, not one per cell.
        if (FValues.capacity() <= static_cast<size_t>(index))
            FValues.reserve(std::max<size_t>(static_cast<size_t>(index) + 1, 4));
        FValues.resize(static_cast<size_t>(index) + 1);
    }
    FValues[static_cast<size_t>(index)] = text;
}

bool IsNumericCell(const QString &cell)
{
    if (cell.isEmpty() || cell.front() == '.' || cell.back() == '.')
        return false;
    int dots = 0;
    for (const QChar c : cell) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return false;
    }
    return dots <= 1;
}

namespace {

// A numeric cell as exact decimal digits, so that "one half apart" is decided without binary rounding
// (0.8 - 0.3 is exactly 0.5). Leading zeros of the integer part and trailing zeros of the fraction are
// dropped, so equal values have equal digits.
struct TDecimal {
    QString intDigits;
    QString fracDigits;
};

TDecimal ParseDecimal(const QString &cell)
{
    const qsizetype dot = cell.indexOf('.');
    QString intPart = dot < 0 ? cell : cell.left(dot);
    QString fracPart = dot < 0 ? QString() : cell.mid(dot + 1);
    qsizetype lead = 0;
    while (lead < intPart.size() && intPart[lead] == '0')
        ++lead;
    qsizetype trail = fracPart.size();
    while (trail > 0 && fracPart[trail - 1] == '0')
        --trail;
    return {intPart.mid(lead), fracPart.left(trail)};
}

int CompareDecimal(const TDecimal &a, const TDecimal &b)
{
    if (a.intDigits.size() != b.intDigits.size())
        return a.intDigits.size() < b.intDigits.size() ? -1 : 1;
    if (const int c = a.intDigits.compare(b.intDigits); c != 0)
        return c < 0 ? -1 : 1;
    const int c = a.fracDigits.compare(b.fracDigits); // digit strings: a prefix is the smaller value
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

TDecimal AddHalf(TDecimal d)
{
    if (d.fracDigits.isEmpty())
        d.fracDigits = QStringLiteral("0");
    int first = d.fracDigits[0].unicode() - '0' + 5;
    bool carry = first >= 10;
    d.fracDigits[0] = QChar('0' + first % 10);
    for (qsizetype i = d.intDigits.size() - 1; carry && i >= 0; --i) {
        const int digit = d.intDigits[i].unicode() - '0' + 1;
        carry = digit == 10;
        d.intDigits[i] = QChar('0' + digit % 10);
    }
    if (carry)
        d.intDigits.prepend('1');
    qsizetype trail = d.fracDigits.size();
    while (trail > 0 && d.fracDigits[trail - 1] == '0')
        --trail;
    d.fracDigits.truncate(trail);
    return d;
}

QString FoldUpper(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] >= 'a' && text[i] <= 'z') {
            QString folded = text;
            for (qsizetype j = i; j < folded.size(); ++j)
                if (folded[j] >= 'a' && folded[j] <= 'z')
                    folded[j] = QChar(folded[j].unicode() - 'a' + 'A');
            return folded;
        }
    }
    return text;
}

// Everything one comparison needs, worked out once per row before a sort.
struct TSortKey {
    bool numeric = false;
    TDecimal value;
    TDecimal valuePlusHalf;
    QString folded;
};

TSortKey MakeSortKey(const QString &cell)
{
    TSortKey key;
    key.numeric = IsNumericCell(cell);
    if (key.numeric) {
        key.value = ParseDecimal(cell);
        key.valuePlusHalf = AddHalf(key.value);
        key.folded = cell; // digits and "." do not fold
    } else {
        key.folded = FoldUpper(cell);
    }
    return key;
}

int CompareKeys(const TSortKey &a, const TSortKey &b)
{
    if (a.numeric && b.numeric) {
        const int c = CompareDecimal(a.value, b.value);
        if (c > 0 && CompareDecimal(a.value, b.valuePlusHalf) <= 0)
            return 0;
        if (c < 0 && CompareDecimal(b.value, a.valuePlusHalf) <= 0)
            return 0;
        return c;
    }
    const int c = QStringView(a.folded).compare(QStringView(b.folded), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

int CompareGridCells(const QString &a, const QString &b)
{
    return CompareKeys(MakeSortKey(a), MakeSortKey(b));
}

std::vector<int> SortGridRows(std::vector<TGridData> &rows, int column, bool descending)
{
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    if (column < 0 || column >= TGridData::ValueCount)
        return order;

    std::vector<TSortKey> keys;
    keys.reserve(rows.size());
    for (const TGridData &row : rows)
        keys.push_back(MakeSortKey(row.Value(column)));
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const int c = CompareKeys(keys[static_cast<size_t>(x)], keys[static_cast<size_t>(y)]);
        return descending ? c > 0 : c < 0;
    });

    std::vector<TGridData> sorted;
    sorted.reserve(rows.size());
    for (const int from : order)
        sorted.push_back(std::move(rows[static_cast<size_t>(from)]));
    rows = std::move(sorted);
    return order;
}

int FindGridText(const std::vector<TGridData> &rows, int column, const QString &text, bool fuzzy)
{
    if (column < 0 || column >= TGridData::ValueCount || rows.empty() || (fuzzy && text.isEmpty()))
        return -1;
    const QString wanted = AsciiLower(text);
    int found = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString cell = AsciiLower(rows[i].Value(column));
        if (fuzzy ? cell.contains(wanted) : cell == wanted)
            found = static_cast<int>(i);
    }
    return found;
}

QString ExportLine(const QStringList &cells)
{
    QString line;
    for (const QString &cell : cells) {
        // A TAB or a line break inside a cell (two spreadsheet columns pasted as one name) would shift
        // the row's later columns: it is written as a blank.
        line += BreaksToBlanks(cell).replace(u'\t', u' ') + '\t';
    }
    return line + QStringLiteral("\r\n");
}

QByteArray EncodeExportText(const QString &text)
{
    // Code page 936 and GB18030 differ in one GBK character only: code page 936 writes the euro sign as
    // the single byte 0x80.
    static const QChar euro(0x20AC);
    QStringEncoder encoder("GB18030");
    QByteArray bytes;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(euro); at >= 0; at = text.indexOf(euro, from)) {
        bytes += encoder.encode(QStringView(text).mid(from, at - from));
        bytes += '\x80';
        from = at + 1;
    }
    bytes += encoder.encode(QStringView(text).mid(from));
    return bytes;
}
