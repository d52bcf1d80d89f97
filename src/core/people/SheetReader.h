#pragma once
// Participant lists from files: the first sheet of an .xlsx workbook, a .csv file (RFC 4180 quoting) or a
// .txt file (one row a line, TAB between columns), in whatever encoding the file came in. The result is a
// table of texts; the operator then picks the column(s) that make a participant's line, and those lines
// go through the paste import as they are.

#include "core/people/NameLogic.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <atomic>
#include <optional>
#include <stdexcept>

// A file that cannot be read as a list; the message says why, in words the operator understands.
class ESheetError : public std::runtime_error {
public:
    explicit ESheetError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// A reading stopped by the operator (取消); no error, nothing to tell.
class ESheetCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "cancelled"; }
};

using TSheetRows = QList<QStringList>;

// --- Limits ---------------------------------------------------------------------------------------

// No list of people is this big; a file beyond it is refused with a message instead of filling memory.
inline constexpr qint64 MaxSheetFileBytes = 256LL * 1024 * 1024; // the file as it lies on disk
inline constexpr qint64 MaxSheetXmlBytes = 512LL * 1024 * 1024;  // one part of a workbook, unpacked
inline constexpr qint64 MaxSheetCells = 4'000'000;               // cells the table holds, empty ones included
inline constexpr qint64 MaxSheetCellElements = MaxSheetCells;    // cells a sheet's XML may have, empty ones included
inline constexpr int MaxSheetColumns = 256;                      // columns further right are left out
inline constexpr int MaxSheetCellText = 32767;                   // characters of a cell, as in a workbook

// --- Text files -----------------------------------------------------------------------------------

enum class TTextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Gb18030, Big5 };

struct TTextGuess {
    TTextEncoding encoding = TTextEncoding::Utf8;
    bool certain = true; // false: the operator is asked, with the text shown
};

// Tells the encoding from a file's bytes, given piece by piece: UTF-8 and UTF-16 by their byte-order
// mark; UTF-16 without one by its zero bytes; UTF-8 when the bytes are valid UTF-8; otherwise GB18030
// (what the text export and Chinese Windows write) or Big5 (Taiwan, Hong Kong), whichever reads the
// more common characters. Certain only where the bytes leave no doubt.
class TEncodingSniffer {
public:
    void Add(QByteArrayView bytes);
    TTextGuess Guess() const;

private:
    std::optional<TTextEncoding> FBom;
    QStringDecoder FUtf8{QStringDecoder::Utf8};
    qint64 FSeen = 0, FEvenZeros = 0, FOddZeros = 0;
    qint64 FGbUnlikely = 0, FBig5Unlikely = 0;
    int FGbNeed = 0;
    quint8 FGbLead = 0, FBig5Lead = 0;
};

// The encoding a whole text's bytes are read in.
TTextEncoding DetectTextEncoding(const QByteArray &bytes);
QString EncodingName(TTextEncoding encoding);

// Decodes a text given piece by piece in one encoding, without its byte-order mark; in GB18030 the byte
// 0x80 (code page 936's euro sign) reads as €. Counts the characters that tell a wrong encoding
// (unreadable bytes, private-use and control characters).
class TTextDecoder {
public:
    explicit TTextDecoder(TTextEncoding encoding);
    QString Decode(QByteArrayView bytes);
    qint64 Doubtful() const { return FDoubtful; }

private:
    TTextEncoding FEncoding;
    QStringDecoder FDecoder;
    bool FAtStart = true;
    int FGbNeed = 0;
    qint64 FDoubtful = 0;
};

// The text of the bytes in the detected encoding, without the byte-order mark.
QString DecodeText(const QByteArray &bytes);

enum class TTextLayout {
    Quoted, // RFC 4180: a field in double quotes may hold separators, line breaks and doubled quotes
    Lines,  // as the paste import splits lines, each cut at TABs into columns, no quoting
};

// Rows from a text given piece by piece. Quoted: fields separated by `separator`, records by CR LF, LF
// or CR; a quote inside an unquoted field is kept as it is; a quoted field left open runs to the end of
// the text. Lines: any line break of the paste import ends a row. A break at the very end starts no
// further record. Cells right of MaxSheetColumns and text past MaxSheetCellText are left out as they
// come; more than MaxSheetCells cells raise ESheetError.
class TRowParser {
public:
    explicit TRowParser(TTextLayout layout, QChar separator = u',');
    void Feed(QStringView text);
    TSheetRows Finish();
    qsizetype RowCount() const { return FRows.size(); }

private:
    void FeedLines(QStringView text);
    void Append(QChar c);
    void EndCell();
    void EndRow();

    TTextLayout FLayout;
    QChar FSeparator;
    TSheetRows FRows;
    QStringList FRow;
    QString FField;
    qint64 FCells = 0;
    bool FAnything = false;  // the current record has begun
    bool FQuoted = false;    // inside a quoted field
    bool FQuoteSeen = false; // a quote inside a quoted field: doubled, or the field's end
    bool FSkipLf = false;    // a CR ended the row; an LF right after it belongs to it
};

TSheetRows ParseCsv(const QString &text, QChar separator = u',');
TSheetRows ParseTabText(const QString &text);

// --- Workbooks ------------------------------------------------------------------------------------

// The first visible sheet of an .xlsx workbook held in memory: rows from the top, cells from column A, numbers
// as their format shows them, dates as yyyy-MM-dd (with the time where the format has one), shared and
// inline strings, booleans as TRUE/FALSE, error values as written, empty cells empty. Hidden rows and
// trailing empty rows are left out. Raises ESheetError for anything that is no readable workbook.
TSheetRows ReadXlsx(const QByteArray &bytes);

// A number as a cell format shows it: General, digit patterns with zeros, decimals, thousands and
// percent, and date and time formats (as yyyy-MM-dd, hh:mm:ss). `numFmtId` is the format's number;
// `formatCode` its code for formats the workbook defines (empty for the built-in ones).
QString FormatCellNumber(double value, int numFmtId, const QString &formatCode, bool date1904 = false);

// --- Files ----------------------------------------------------------------------------------------

// What the operator may choose once the file has been seen; nothing chosen reads as the file suggests.
struct TSheetOptions {
    std::optional<TTextEncoding> encoding; // text files
    int sheet = -1;                        // workbooks: the sheet's place in the workbook; -1 the first visible
};

// Shared between a reading and the window that waits for it: rows read so far, and the wish to stop.
struct TSheetProgress {
    std::atomic<qint64> rows{0};
    std::atomic<bool> cancel{false};
};

struct TSheetRead {
    TSheetRows rows;
    bool isWorkbook = false;
    // Text files: the encoding read in, and whether the bytes left no doubt about it.
    TTextEncoding encoding = TTextEncoding::Utf8;
    bool encodingCertain = true;
    // Workbooks: every sheet's name and whether it is hidden, the sheet read, the hidden rows left out.
    QStringList sheets;
    QList<bool> sheetHidden;
    int sheet = -1;
    qint64 hiddenRows = 0;
};

// Reads a list by the file's name and content: a workbook (.xlsx, or any file that is one) by its sheet,
// .csv as comma-separated, anything else as text lines with TABs (Excel's Unicode text with its quotes).
// The file is read piece by piece; `progress` is told the rows read and may stop the reading
// (ESheetCancelled). Raises ESheetError with the file's name when it cannot be read.
TSheetRead ReadSheet(const QString &path, const TSheetOptions &options = {}, TSheetProgress *progress = nullptr);
// The rows alone, read as the file suggests.
TSheetRows ReadSheetFile(const QString &path);

// --- Choosing columns -----------------------------------------------------------------------------

// The number of columns that hold something in some row.
int SheetColumnCount(const TSheetRows &rows);

// Whether a row reads as column titles (姓名, 部门, 工号, Name, the export's own captions...), blanks
// of any kind inside a title aside ("姓  名", "姓　名").
bool LooksLikeHeader(const QStringList &firstRow);
// The row the list starts at: the first of the top ten that reads as titles (below a title row such as
// "2024 年会抽奖名单"), else the first.
qsizetype GuessFirstRow(const TSheetRows &rows);
// The column a participant's name most likely is in, the list starting at `firstRow`: one titled like a
// name, otherwise the first column holding text that is not a plain number; 0 when nothing tells.
int GuessNameColumn(const TSheetRows &rows, bool hasHeader, qsizetype firstRow = 0);

// One line a row from the chosen columns, in their order: the first chosen column's text, then the
// others' non-empty texts in full-width brackets, as the draw screen shows namesakes:
// 张伟 + 研发部 -> 张伟（研发部）; with a third column 张伟（研发部，北京）. A row whose first chosen
// column is empty gives an empty line (counted as empty by the import). Line breaks and TABs inside a
// cell become blanks, so each row stays one line. Rows above `firstRow` are left out, and with
// `skipFirst` the first row too (the titles).
QStringList JoinColumns(const TSheetRows &rows, const QList<int> &columns, bool skipFirst, qsizetype firstRow = 0);

// What each column of a list is for: the name (with columns whose texts follow it in brackets, as
// JoinColumns joins them), and the columns of the work number, the group and the "不参加" mark; -1 for none.
struct TColumnRoles {
    QList<int> nameColumns{0}; // the name column first, then the bracketed ones
    int workId = -1;
    int group = -1;
    int leftOut = -1;
};

// The columns whose title names them: 工号 (员工编号...), 分组 or 部门, 不参加; the name as GuessNameColumn
// finds it. Without a title row only the name is guessed.
TColumnRoles GuessColumnRoles(const TSheetRows &rows, bool hasHeader, qsizetype firstRow = 0);

// The people of the rows, as JoinColumns gives their names, with the cells of the other columns.
QList<TImportPerson> PeopleFromRows(const TSheetRows &rows, const TColumnRoles &roles, bool skipFirst,
                                    qsizetype firstRow = 0);
