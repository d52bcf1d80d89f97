#pragma once
// What the list grids do without a window: the row record, the header-click comparison and stable sort,
// the text lookup, and the bytes of the text export.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// One grid row: texts for the column indexes 0 to 50, in the order the columns were added. Unset
// elements read as empty; only the elements up to the highest one written take memory, so a list of
// 100,000 four-column rows stays small.
class TGridData {
public:
    static constexpr int ValueCount = 51;

    QString Value(int index) const
    {
        return index >= 0 && index < static_cast<int>(FValues.size()) ? FValues[static_cast<size_t>(index)] : QString();
    }
    // Writes nothing outside 0..50.
    void SetValue(int index, const QString &text);

private:
    std::vector<QString> FValues;
};
using PGridData = TGridData *;

// A cell is numeric when it is made of the digits 0 to 9 and at most one inner ".".
bool IsNumericCell(const QString &cell);

// The header-click comparison of two cells: negative, zero or positive. Two numeric cells compare by
// their decimal values, equal when they lie at most one half apart (the difference rounded half to
// even is zero); anything else compares by UTF-16 code unit with ASCII a-z folded to A-Z, a prefix first.
int CompareGridCells(const QString &a, const QString &b);

// Reorders the rows by one column with that comparison; rows that compare equal keep their order in
// both directions. Column -1 leaves the order as it is. Returns the new order as old positions.
std::vector<int> SortGridRows(std::vector<TGridData> &rows, int column, bool descending);

// The position of the last row whose cell in the column equals the text (or contains it when fuzzy),
// with ASCII letters compared regardless of case; -1 when none does. An empty fuzzy text matches nothing.
int FindGridText(const std::vector<TGridData> &rows, int column, const QString &text, bool fuzzy);

// One line of the text export: every cell followed by a TAB, then CR LF. Nothing is quoted; a TAB or a
// line break inside a cell is written as a blank, so every row keeps its columns.
QString ExportLine(const QStringList &cells);
// The export's bytes: every GBK character exactly as code page 936 writes it, every other character in
// GB18030 (which extends code page 936) instead of losing it. No byte-order mark.
QByteArray EncodeExportText(const QString &text);
