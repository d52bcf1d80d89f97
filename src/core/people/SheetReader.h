#pragma once
// Participant lists from files: the first sheet of an .xlsx workbook, a .csv file (RFC 4180 quoting) or a
// .txt file (one row a line, TAB between columns), in whatever encoding the file came in. The result is a
// table of texts; the operator then picks the column(s) that make a participant's line, and those lines
// go through the paste import as they are.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

// A file that cannot be read as a list; the message says why, in words the operator understands.
class ESheetError : public std::runtime_error {
public:
    explicit ESheetError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

using TSheetRows = QList<QStringList>;

// --- Limits ---------------------------------------------------------------------------------------

// No list of people is this big; a file beyond it is refused with a message instead of filling memory.
inline constexpr qint64 MaxSheetFileBytes = 256LL * 1024 * 1024; // the file as it lies on disk
inline constexpr qint64 MaxSheetXmlBytes = 512LL * 1024 * 1024;  // one part of a workbook, unpacked
inline constexpr qint64 MaxSheetCells = 4'000'000;               // cells the table holds, empty ones included
inline constexpr int MaxSheetColumns = 256;                      // columns further right are left out

// --- Text files -----------------------------------------------------------------------------------

enum class TTextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Gb18030 };

// UTF-8 and UTF-16 by their byte-order mark; without one, UTF-8 when the bytes are valid UTF-8 and
// GB18030 (what the text export and Chinese Windows write) otherwise.
TTextEncoding DetectTextEncoding(const QByteArray &bytes);
QString EncodingName(TTextEncoding encoding);
// The text of the bytes in the detected encoding, without the byte-order mark.
QString DecodeText(const QByteArray &bytes);

// RFC 4180: fields separated by `separator`, records by CR LF, LF or CR; a field in double quotes may
// hold separators, line breaks and doubled quotes. A quote inside an unquoted field is kept as it is; a
// quoted field left open runs to the end of the text. A break at the very end starts no further record.
// Cells right of MaxSheetColumns are left out; more than MaxSheetCells cells raise ESheetError.
TSheetRows ParseCsv(const QString &text, QChar separator = u',');

// Lines as the paste import splits them, each cut at TABs into columns (no quoting); the same limits.
TSheetRows ParseTabText(const QString &text);

// --- Workbooks ------------------------------------------------------------------------------------

// The first sheet of an .xlsx workbook held in memory: rows from the top, cells from column A, numbers
// as their format shows them, dates as yyyy-MM-dd (with the time where the format has one), shared and
// inline strings, booleans as TRUE/FALSE, error values as written, empty cells empty. Trailing empty
// rows are dropped. Raises ESheetError for anything that is no readable workbook.
TSheetRows ReadXlsx(const QByteArray &bytes);

// A number as a cell format shows it: General, digit patterns with zeros, decimals, thousands and
// percent, and date and time formats (as yyyy-MM-dd, hh:mm:ss). `numFmtId` is the format's number;
// `formatCode` its code for formats the workbook defines (empty for the built-in ones).
QString FormatCellNumber(double value, int numFmtId, const QString &formatCode, bool date1904 = false);

// --- Files ----------------------------------------------------------------------------------------

// Reads a list by the file's name: .xlsx as a workbook, .csv as comma-separated, anything else as text
// lines with TABs. Raises ESheetError with the file's name when it cannot be read.
TSheetRows ReadSheetFile(const QString &path);

// --- Choosing columns -----------------------------------------------------------------------------

// The number of columns that hold something in some row.
int SheetColumnCount(const TSheetRows &rows);

// Whether a first row reads as column titles (姓名, 部门, 工号, Name, the export's own captions...).
bool LooksLikeHeader(const QStringList &firstRow);
// The column a participant's name most likely is in: one titled like a name, otherwise the first
// column holding text that is not a plain number; 0 when nothing tells.
int GuessNameColumn(const TSheetRows &rows, bool hasHeader);

// One line a row from the chosen columns, in their order: the first chosen column's text, then the
// others' non-empty texts in full-width brackets, as the draw screen shows namesakes:
// 张伟 + 研发部 -> 张伟（研发部）; with a third column 张伟（研发部，北京）. A row whose first chosen
// column is empty gives an empty line (counted as empty by the import). Line breaks and TABs inside a
// cell become blanks, so each row stays one line. `skipFirst` leaves out the first row.
QStringList JoinColumns(const TSheetRows &rows, const QList<int> &columns, bool skipFirst);
