#pragma once
// Lists written as an Excel workbook: one sheet, a header row of captions, every cell as text (ticket
// numbers keep their leading zeros), columns as wide as their longest text.

#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

class ESheetWriteError : public std::runtime_error {
public:
    explicit ESheetWriteError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The text a cell gets: line breaks, TABs and other control characters become blanks, as in the text
// export, and a text longer than a cell can hold (32,767 characters) is cut there.
QString SheetCellText(const QString &text);

// The text as a cell of the workbook's XML holds it: a character XML cannot carry (U+FFFE, U+FFFF, a lone
// surrogate) or a non-character becomes _xHHHH_ for each of its UTF-16 units, as spreadsheet programs
// write them and read them back; a text that already reads like such an escape gets its underscore
// escaped (_x005F_), so it comes back as it was.
QString SheetXmlText(const QString &text);

// The width of a column in the sheet's character units for its longest text: CJK characters and emoji
// count twice, with a little room on both sides, at most 100.
double SheetColumnWidth(const QStringList &texts);

// Writes the workbook to `path` through a side file that replaces the old file only once it is whole,
// so a failed write leaves the previous one as it was; the written workbook is read back before it
// replaces anything. Raises ESheetWriteError with the reason.
void WriteXlsx(const QString &path, const QStringList &captions, const QList<QStringList> &rows);
