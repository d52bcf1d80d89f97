// The list readers on any file: the encoding detection, the CSV and TAB readers, and the workbook reader,
// both on the bytes as a file and on the bytes as the XML parts of a workbook packed into a zip here (so
// the mutations reach the sheet, shared strings, styles and workbook XML, not only the zip's checksums).
// A workbook either reads or says why (ESheetError); nothing else may escape, and the rows keep the
// readers' promises: no trailing empty row, no column past the limit, one line a row after the join.

#include "FuzzSupport.h"

#include "core/common/Convert.h"
#include "core/people/NameLogic.h"
#include "core/people/SheetReader.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <cstring>

namespace {

quint32 Crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char b : bytes) {
        crc ^= static_cast<quint8>(b);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void Put16(QByteArray &out, quint32 v)
{
    out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}
void Put32(QByteArray &out, quint32 v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A zip of stored (uncompressed) entries.
QByteArray StoredZip(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    QByteArray out, central;
    for (const auto &entry : entries) {
        const QByteArray &name = entry.first;
        const QByteArray &data = entry.second;
        const quint32 offset = static_cast<quint32>(out.size());
        const quint32 crc = Crc32(data);
        auto header = [&](QByteArray &h, bool isCentral) {
            Put32(h, isCentral ? 0x02014b50 : 0x04034b50);
            if (isCentral)
                Put16(h, 20); // made by
            Put16(h, 20);     // needed
            Put16(h, 0x0800); // UTF-8 names
            Put16(h, 0);      // stored
            Put16(h, 0);
            Put16(h, 0x21); // a date
            Put32(h, crc);
            Put32(h, static_cast<quint32>(data.size()));
            Put32(h, static_cast<quint32>(data.size()));
            Put16(h, static_cast<quint32>(name.size()));
            Put16(h, 0);
            if (isCentral) {
                Put16(h, 0);
                Put16(h, 0);
                Put16(h, 0);
                Put32(h, 0);
                Put32(h, offset);
            }
            h += name;
        };
        header(out, false);
        out += data;
        header(central, true);
    }
    const quint32 centralOffset = static_cast<quint32>(out.size());
    out += central;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<quint32>(entries.size()));
    Put16(out, static_cast<quint32>(entries.size()));
    Put32(out, static_cast<quint32>(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

const QByteArray WorkbookRels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                "<Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                                "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                                "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>";
const QByteArray DefaultWorkbook = "<workbook><sheets><sheet r:id=\"rId1\" xmlns:r=\"r\"/></sheets></workbook>";

void CheckRows(const TSheetRows &rows, bool workbook)
{
    if (workbook && !rows.isEmpty()) { // a workbook's trailing empty rows are dropped
        bool lastHasText = false;
        for (const QString &cell : rows.back())
            lastHasText = lastHasText || !cell.isEmpty();
        FUZZ_CHECK(lastHasText);
    }
    for (const QStringList &row : rows)
        FUZZ_CHECK(row.size() <= MaxSheetColumns);
    const int columns = SheetColumnCount(rows);
    const bool header = !rows.isEmpty() && LooksLikeHeader(rows.front());
    const int name = GuessNameColumn(rows, header);
    FUZZ_CHECK(name >= 0 && (name < columns || name == 0));
    const QStringList lines = JoinColumns(rows, {name, name + 1}, header);
    FUZZ_CHECK(lines.size() == (header ? rows.size() - 1 : rows.size()));
    for (const QString &line : lines)
        for (const QChar c : line)
            FUZZ_CHECK(!IsLineBreak(c) && c != u'\t');
}

void ReadWorkbook(const QByteArray &bytes)
{
    try {
        CheckRows(ReadXlsx(bytes), true);
    } catch (const ESheetError &e) {
        FUZZ_CHECK(std::strlen(e.what()) > 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    // Text files: whatever the encoding, the CSV and TAB readers take the decoded text apart without loss.
    const TTextEncoding encoding = DetectTextEncoding(bytes);
    const QString text = DecodeText(bytes);
    if (encoding == TTextEncoding::Utf8)
        FUZZ_CHECK(text == QString::fromUtf8(bytes));
    const TSheetRows tabRows = ParseTabText(text);
    const QStringList lines = SplitLines(text);
    FUZZ_CHECK(tabRows.size() == lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].count(u'\t') < MaxSheetColumns && lines[i].size() <= MaxSheetCellText)
            FUZZ_CHECK(tabRows[i].join(u'\t') == lines[i]);

    // The same bytes given in two pieces, cut anywhere, decode and parse as they do whole: files are
    // read a piece at a time.
    const qsizetype cut = size > 0 ? data[0] % (size + 1) : 0;
    TTextDecoder whole(encoding), pieces(encoding);
    const QString decodedWhole = whole.Decode(bytes);
    FUZZ_CHECK(decodedWhole == text);
    const QString first = pieces.Decode(QByteArrayView(bytes).first(cut));
    const QString decodedPieces = first + pieces.Decode(QByteArrayView(bytes).sliced(cut));
    // Readable text decodes the same however it is cut (the reading cuts far from the byte-order mark).
    if (cut >= 4 && encoding != TTextEncoding::Gb18030 && encoding != TTextEncoding::Big5 &&
        !text.contains(QChar(0xFFFD)))
        FUZZ_CHECK(decodedPieces == decodedWhole);
    for (const TTextLayout layout : {TTextLayout::Lines, TTextLayout::Quoted}) {
        TRowParser one(layout), two(layout);
        one.Feed(text);
        const qsizetype at = text.isEmpty() ? 0 : cut % (text.size() + 1);
        two.Feed(QStringView(text).first(at));
        two.Feed(QStringView(text).sliced(at));
        FUZZ_CHECK(one.Finish() == two.Finish());
    }
    const TSheetRows csvRows = ParseCsv(text);
    if (!text.contains(u'"') && text.count(u',') < MaxSheetColumns) {
        // Without quotes the fields are the text itself: joined again they give it back.
        QString normal = text;
        normal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        if (normal.endsWith(u'\n'))
            normal.chop(1);
        QStringList joined;
        for (const QStringList &row : csvRows)
            joined << row.join(u',');
        FUZZ_CHECK(joined.join(u'\n') == normal);
    }
    CheckRows(tabRows, false);
    CheckRows(csvRows, false);

    // The bytes as a workbook file, and as a file read from disk piece by piece.
    ReadWorkbook(bytes);
    static QTemporaryDir dir;
    for (const char *name : {"list.txt", "list.xlsx"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            break;
        file.write(bytes);
        file.close();
        try {
            const TSheetRead read = ReadSheet(file.fileName());
            CheckRows(read.rows, read.isWorkbook);
            if (!read.isWorkbook && read.encoding != TTextEncoding::Utf16LE && read.encoding != TTextEncoding::Utf16BE)
                FUZZ_CHECK(read.rows == tabRows);
        } catch (const ESheetError &e) {
            FUZZ_CHECK(std::strlen(e.what()) > 0);
        }
    }

    // The bytes as the parts of a workbook: sheet, shared strings, styles, workbook, split at 0xFF.
    const QList<QByteArray> parts = bytes.split('\xFF');
    auto part = [&](int i, const QByteArray &otherwise) { return i < parts.size() ? parts[i] : otherwise; };
    ReadWorkbook(StoredZip({{"xl/workbook.xml", part(3, DefaultWorkbook)},
                            {"xl/_rels/workbook.xml.rels", WorkbookRels},
                            {"xl/worksheets/sheet1.xml", part(0, QByteArray())},
                            {"xl/sharedStrings.xml", part(1, QByteArray())},
                            {"xl/styles.xml", part(2, QByteArray())}}));

    // A number in any format the workbook could define.
    if (size >= 8) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        const QString shown = FormatCellNumber(value, data[0], FuzzText(data + 8, size - 8), data[1] & 1);
        FUZZ_CHECK(shown.size() < 4096 + static_cast<qsizetype>(size));
    }
    return 0;
}
