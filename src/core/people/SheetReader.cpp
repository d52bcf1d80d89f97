#include "core/people/SheetReader.h"

#include "core/common/Convert.h"
#include "core/people/NameLogic.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

// --- Text files -----------------------------------------------------------------------------------

namespace {

// Lead and trail bytes of a two-byte character in GB18030 and in Big5.
bool IsTrail(quint8 b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
}

} // namespace

void TEncodingSniffer::Add(QByteArrayView bytes)
{
    if (FSeen == 0) {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            FBom = TTextEncoding::Utf8Bom;
        else if (bytes.startsWith("\xFF\xFE"))
            FBom = TTextEncoding::Utf16LE;
        else if (bytes.startsWith("\xFE\xFF"))
            FBom = TTextEncoding::Utf16BE;
    }
    const QString decoded = FUtf8.decode(bytes); // decoded on the conversion; only its errors matter
    Q_UNUSED(decoded);
    for (const char ch : bytes) {
        const quint8 b = static_cast<quint8>(ch);
        if (b == 0)
            ++((FSeen & 1) ? FOddZeros : FEvenZeros);
        ++FSeen;
        // GB18030: common Chinese (GB2312's characters and punctuation) or something rarer.
        if (FGbNeed > 0) {
            if (FGbNeed == 3 && FGbLead != 0) { // the byte after a lead: two bytes or four
                if (b >= 0x30 && b <= 0x39) {
                    FGbNeed = 2;
                    ++FGbUnlikely; // four-byte characters: no Chinese name needs one
                } else {
                    const bool common = (FGbLead <= 0xA3 || (FGbLead >= 0xB0 && FGbLead <= 0xF7)) && FGbLead >= 0xA1 &&
                                        b >= 0xA1 && b <= 0xFE;
                    if (!common)
                        ++FGbUnlikely;
                    FGbNeed = 0;
                }
                FGbLead = 0;
            } else {
                --FGbNeed;
            }
        } else if (b >= 0x81 && b <= 0xFE) {
            FGbNeed = 3;
            FGbLead = b;
        } else if (b == 0xFF) {
            ++FGbUnlikely;
        }
        // Big5: the common characters (A440-C67E) and punctuation (A140-A3BF) or something rarer.
        if (FBig5Lead != 0) {
            if (!IsTrail(b) || !(FBig5Lead >= 0xA1 && (FBig5Lead < 0xC6 || (FBig5Lead == 0xC6 && b <= 0x7E))))
                ++FBig5Unlikely;
            FBig5Lead = 0;
        } else if (b >= 0x81 && b <= 0xFE) {
            FBig5Lead = b;
        } else if (b >= 0x80) {
            ++FBig5Unlikely;
        }
    }
}

TTextGuess TEncodingSniffer::Guess() const
{
    if (FBom)
        return {*FBom, true};
    // Text of either UTF-16 has zero bytes for every line break and Latin letter, all on one side; the
    // other encodings have none. A Chinese character may bring a zero to the other side now and then.
    const qint64 zeros = FEvenZeros + FOddZeros;
    if (zeros > 0) {
        if (FOddZeros >= 2 && FOddZeros >= 4 * FEvenZeros)
            return {TTextEncoding::Utf16LE, true};
        if (FEvenZeros >= 2 && FEvenZeros >= 4 * FOddZeros)
            return {TTextEncoding::Utf16BE, true};
    }
    if (!FUtf8.hasError())
        return {TTextEncoding::Utf8, zeros == 0};
    // Both read nearly any bytes; the one whose characters are the common ones is meant. Only one that
    // reads all of them as common, where the other does not, is certain.
    if (FBig5Unlikely < FGbUnlikely)
        return {TTextEncoding::Big5, FBig5Unlikely == 0};
    return {TTextEncoding::Gb18030, FGbUnlikely == 0 && FBig5Unlikely > 0};
}

TTextEncoding DetectTextEncoding(const QByteArray &bytes)
{
    TEncodingSniffer sniffer;
    sniffer.Add(bytes);
    return sniffer.Guess().encoding;
}

QString EncodingName(TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Utf8: return QStringLiteral("UTF-8");
    case TTextEncoding::Utf8Bom: return QStringLiteral("UTF-8 (BOM)");
    case TTextEncoding::Utf16LE: return QStringLiteral("UTF-16LE");
    case TTextEncoding::Utf16BE: return QStringLiteral("UTF-16BE");
    case TTextEncoding::Gb18030: return QStringLiteral("GB18030");
    case TTextEncoding::Big5: return QStringLiteral("Big5");
    }
    return {};
}

TTextDecoder::TTextDecoder(TTextEncoding encoding) : FEncoding(encoding)
{
    switch (encoding) {
    case TTextEncoding::Utf8:
    case TTextEncoding::Utf8Bom: FDecoder = QStringDecoder(QStringDecoder::Utf8); break;
    case TTextEncoding::Utf16LE: FDecoder = QStringDecoder(QStringDecoder::Utf16LE); break;
    case TTextEncoding::Utf16BE: FDecoder = QStringDecoder(QStringDecoder::Utf16BE); break;
    case TTextEncoding::Gb18030: FDecoder = QStringDecoder("GB18030"); break;
    case TTextEncoding::Big5: FDecoder = QStringDecoder("Big5"); break;
    }
    if (!FDecoder.isValid()) // a Qt without ICU: nothing better at hand
        FDecoder = QStringDecoder(QStringDecoder::System);
}

QString TTextDecoder::Decode(QByteArrayView bytes)
{
    if (FAtStart) {
        FAtStart = false;
        const bool utf16 = FEncoding == TTextEncoding::Utf16LE || FEncoding == TTextEncoding::Utf16BE;
        if ((FEncoding == TTextEncoding::Utf8Bom || FEncoding == TTextEncoding::Utf8) &&
            bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        else if (utf16 && (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")))
            bytes = bytes.sliced(2);
    }
    QString text;
    if (FEncoding != TTextEncoding::Gb18030) {
        text = FDecoder.decode(bytes);
    } else {
        // Code page 936, which the text export writes, has the euro sign as the single byte 0x80, which
        // GB18030 does not read; it stands where a character begins.
        qsizetype from = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const quint8 b = static_cast<quint8>(bytes[i]);
            if (FGbNeed > 0) {
                if (FGbNeed == 3)
                    FGbNeed = b >= 0x30 && b <= 0x39 ? 2 : 0;
                else
                    --FGbNeed;
            } else if (b >= 0x81 && b <= 0xFE) {
                FGbNeed = 3;
            } else if (b == 0x80) {
                text += FDecoder.decode(bytes.sliced(from, i - from));
                text += QChar(0x20AC);
                from = i + 1;
            }
        }
        text += FDecoder.decode(bytes.sliced(from));
    }
    // What tells a wrong reading: characters that could not be read, private-use and control characters.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0xFFFD || (u >= 0xE000 && u <= 0xF8FF) || (u >= 0x80 && u < 0xA0) ||
            (u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n') ||
            (c.isHighSurrogate() && (u == 0xDB80 || u >= 0xDBC0)))
            ++FDoubtful;
    }
    return text;
}

QString DecodeText(const QByteArray &bytes)
{
    TTextDecoder decoder(DetectTextEncoding(bytes));
    return decoder.Decode(bytes);
}

namespace {

QString TooManyCellsText()
{
    return QStringLiteral("文件的单元格太多（超过 %1 个），不能导入。请把名单分成几个文件。").arg(MaxSheetCells);
}

} // namespace

TRowParser::TRowParser(TTextLayout layout, QChar separator) : FLayout(layout), FSeparator(separator) {}

void TRowParser::EndCell()
{
    if (FRow.size() < MaxSheetColumns) {
        if (++FCells > MaxSheetCells)
            throw ESheetError(TooManyCellsText());
        FRow << FField;
    }
    FField.clear();
}

void TRowParser::EndRow()
{
    EndCell();
    FRows << FRow;
    FRow.clear();
    FAnything = false;
}

void TRowParser::Append(QChar c)
{
    // Cells right of the last column kept, and text past what a cell holds, are not kept at all: a line
    // of nothing but separators takes no memory.
    if (FRow.size() < MaxSheetColumns && FField.size() < MaxSheetCellText)
        FField += c;
}

void TRowParser::Feed(QStringView text)
{
    if (FLayout == TTextLayout::Lines) {
        FeedLines(text);
        return;
    }
    for (const QChar c : text) {
        if (FSkipLf) {
            FSkipLf = false;
            if (c == u'\n')
                continue;
        }
        if (FQuoted) {
            if (FQuoteSeen) {
                FQuoteSeen = false;
                if (c == u'"') {
                    Append(c);
                    continue;
                }
                FQuoted = false; // the quote closed the field; this character is outside it
            } else {
                if (c == u'"')
                    FQuoteSeen = true;
                else
                    Append(c);
                continue;
            }
        }
        if (c == u'"' && FField.isEmpty()) {
            FQuoted = true;
            FAnything = true;
        } else if (c == FSeparator) {
            EndCell();
            FAnything = true;
        } else if (c == u'\r' || c == u'\n') {
            EndRow();
            FSkipLf = c == u'\r';
        } else {
            Append(c);
            FAnything = true;
        }
    }
}

void TRowParser::FeedLines(QStringView text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        const QChar c = text[i];
        if (FSkipLf) {
            FSkipLf = false;
            if (c == u'\n') {
                ++i;
                continue;
            }
        }
        if (IsLineBreak(c)) {
            EndRow();
            FSkipLf = c == u'\r';
            ++i;
            continue;
        }
        FAnything = true;
        if (c == u'\t') {
            EndCell();
            ++i;
            continue;
        }
        // The text up to the next TAB or line break goes into the cell at once (or nowhere, past the
        // last column kept), so a long line costs one pass and no more.
        qsizetype end = i + 1;
        while (end < size) {
            const char16_t u = text[end].unicode();
            if (u == u'\t' || ((u <= u'\r' || u == 0x85 || u >= 0x2028) && IsLineBreak(text[end])))
                break;
            ++end;
        }
        if (FRow.size() < MaxSheetColumns && FField.size() < MaxSheetCellText)
            FField += text.mid(i, std::min<qsizetype>(end - i, MaxSheetCellText - FField.size()));
        i = end;
    }
}

TSheetRows TRowParser::Finish()
{
    if (FAnything || FQuoted || !FField.isEmpty())
        EndRow();
    return std::move(FRows);
}

TSheetRows ParseCsv(const QString &text, QChar separator)
{
    TRowParser parser(TTextLayout::Quoted, separator);
    parser.Feed(text);
    return parser.Finish();
}

TSheetRows ParseTabText(const QString &text)
{
    // The same line breaks as the paste import: what one file calls a line, the box calls one too.
    TRowParser parser(TTextLayout::Lines);
    parser.Feed(text);
    return parser.Finish();
}

// --- Numbers as shown -----------------------------------------------------------------------------

namespace {

// The format codes of the built-in numbers a workbook may use without defining them.
QString BuiltInFormat(int id)
{
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 37:
    case 38: return QStringLiteral("#,##0 ;(#,##0)");
    case 39:
    case 40: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 48: return QStringLiteral("##0.0E+0");
    default: return {};
    }
}

enum class TDateParts { None, Date, Time, DateTime };

// Built-in date and time formats, the Chinese ones (27-36, 50-58) included.
TDateParts BuiltInDateParts(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return TDateParts::Date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
        return TDateParts::Time;
    if (id == 22)
        return TDateParts::DateTime;
    return TDateParts::None;
}

// The format's first section with its quoted texts, escaped characters and [colour] tags taken out:
// what is left tells whether it is a date and where its digits go.
QString FormatSkeleton(const QString &code, QString *prefix = nullptr, QString *suffix = nullptr)
{
    QString skeleton;
    QString literal;
    bool seenPlaceholder = false;
    auto flushLiteral = [&] {
        if (literal.isEmpty())
            return;
        if (!seenPlaceholder && prefix)
            *prefix += literal;
        else if (seenPlaceholder && suffix)
            *suffix += literal;
        literal.clear();
    };
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u';')
            break;
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            literal += code.mid(i + 1, (end < 0 ? code.size() : end) - i - 1);
            i = end < 0 ? code.size() : end;
        } else if (c == u'\\' && i + 1 < code.size()) {
            literal += code[++i];
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            const QString tag = code.mid(i + 1, (end < 0 ? code.size() : end) - i - 1).toLower();
            // Elapsed hours, minutes, seconds ([h]:mm) are part of a time; colours and locales are not.
            if (!tag.isEmpty() && (tag[0] == u'h' || tag[0] == u'm' || tag[0] == u's'))
                skeleton += tag;
            i = end < 0 ? code.size() : end;
        } else if (c == u'_' || c == u'*') {
            ++i; // a blank as wide as the next character, or a fill: nothing to show in a text
        } else if (QStringLiteral("0#?.,%Ee+-/").contains(c) || c.isLetter()) {
            if (c == u'0' || c == u'#' || c == u'?') {
                flushLiteral();
                seenPlaceholder = true;
            }
            skeleton += c;
        } else {
            literal += c;
        }
    }
    flushLiteral();
    return skeleton;
}

TDateParts DateParts(const QString &skeleton)
{
    const QString lower = skeleton.toLower();
    bool date = false, time = false;
    for (const QChar c : lower) {
        if (c == u'y' || c == u'd')
            date = true;
        else if (c == u'h' || c == u's')
            time = true;
    }
    if (!date && !time && lower.contains(u'm') && !lower.contains(u'e'))
        date = true; // "mmm-yy" has y; "mm" alone is a month
    if (lower == QStringLiteral("general"))
        return TDateParts::None;
    if (date && time)
        return TDateParts::DateTime;
    return date ? TDateParts::Date : time ? TDateParts::Time : TDateParts::None;
}

// Excel's day count: 1900-01-01 is 1, with the 29 February 1900 the old spreadsheets believed in.
QString SerialAsDate(double serial, TDateParts parts, bool date1904)
{
    if (!(serial >= 0 && serial < 2958466))
        return {};
    qint64 seconds = std::llround(serial * 86400.0);
    qint64 days = seconds / 86400;
    seconds %= 86400;
    QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 31);
    if (!date1904 && days >= 60)
        --days; // past the day that never was
    const QDate date = base.addDays(days);
    const QTime time = QTime(0, 0).addSecs(static_cast<int>(seconds));
    switch (parts) {
    case TDateParts::Date: return date.toString(QStringLiteral("yyyy-MM-dd"));
    case TDateParts::Time: return time.toString(QStringLiteral("hh:mm:ss"));
    case TDateParts::DateTime:
        return date.toString(QStringLiteral("yyyy-MM-dd ")) + time.toString(QStringLiteral("hh:mm:ss"));
    case TDateParts::None: break;
    }
    return {};
}

QString GeneralNumber(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    // Excel shows at most 15 significant digits: 0.1 + 0.2 is 0.3 there too.
    QString text = QString::number(value, 'g', 15);
    if (text.contains(u'e'))
        text = text.toUpper();
    return text;
}

// One section of a digit pattern, for a value that is not negative.
QString SectionNumber(double value, const QString &section)
{
    QString prefix, suffix;
    const QString skeleton = FormatSkeleton(section, &prefix, &suffix);
    if (!skeleton.contains(u'0') && !skeleton.contains(u'#') && !skeleton.contains(u'?')) {
        // No digits: General with its texts, or a text alone ("无" for zero).
        if (skeleton.contains(QLatin1String("general"), Qt::CaseInsensitive) || (prefix + suffix).isEmpty())
            return prefix + GeneralNumber(value) + suffix;
        return prefix + suffix;
    }
    if (!std::isfinite(value) || value >= 1e15)
        return GeneralNumber(value);
    const qsizetype point = skeleton.indexOf(u'.');
    const QString whole = point < 0 ? skeleton : skeleton.left(point);
    const QString fraction = point < 0 ? QString() : skeleton.mid(point + 1);
    int decimals = 0;
    for (const QChar c : fraction)
        decimals += (c == u'0' || c == u'#' || c == u'?') ? 1 : 0;
    decimals = std::min(decimals, 15);
    if (skeleton.contains(u'E') || skeleton.contains(u'e'))
        return prefix + QString::number(value, 'E', decimals) + suffix;
    int minDigits = 0;
    for (const QChar c : whole)
        minDigits += c == u'0' ? 1 : 0;
    minDigits = std::min(minDigits, 30);
    const bool thousands = whole.contains(u',');
    const bool percent = skeleton.contains(u'%');
    const QString digits = QString::number(value * (percent ? 100.0 : 1.0), 'f', decimals);
    QString intPart = digits.section(u'.', 0, 0);
    const QString fracPart = digits.contains(u'.') ? digits.section(u'.', 1) : QString();
    if (intPart == QStringLiteral("0") && minDigits == 0 && decimals > 0)
        intPart.clear(); // "#.00" shows .50
    intPart = intPart.rightJustified(minDigits, u'0');
    if (thousands)
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, u',');
    QString text = intPart;
    if (decimals > 0)
        text += u'.' + fracPart;
    if (percent)
        text += u'%';
    return prefix + text + suffix;
}

// A digit pattern with up to three sections: positive; negative (shown without its minus sign); zero.
QString PatternNumber(double value, const QString &code)
{
    QStringList sections;
    QString current;
    bool inQuotes = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"')
            inQuotes = !inQuotes;
        if (c == u'\\' && i + 1 < code.size()) {
            current += c;
            current += code[++i];
            continue;
        }
        if (c == u';' && !inQuotes) {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    if (value < 0 && sections.size() >= 2)
        return SectionNumber(-value, sections[1]);
    if (value == 0 && sections.size() >= 3)
        return SectionNumber(0, sections[2]);
    const QString text = SectionNumber(std::fabs(value), sections[0]);
    return value < 0 ? u'-' + text : text;
}

} // namespace

QString FormatCellNumber(double value, int numFmtId, const QString &formatCode, bool date1904)
{
    QString code = formatCode;
    TDateParts parts = TDateParts::None;
    if (code.isEmpty()) {
        parts = BuiltInDateParts(numFmtId);
        code = BuiltInFormat(numFmtId);
    } else {
        parts = DateParts(FormatSkeleton(code));
    }
    if (parts != TDateParts::None) {
        const QString date = SerialAsDate(value, parts, date1904);
        if (!date.isEmpty())
            return date;
        return GeneralNumber(value);
    }
    if (code.isEmpty() || code.compare(QStringLiteral("General"), Qt::CaseInsensitive) == 0 || code == u'@')
        return GeneralNumber(value);
    return PatternNumber(value, code);
}

// --- Workbooks ------------------------------------------------------------------------------------

namespace {

const QString NotAWorkbook = QStringLiteral("不是有效的 Excel 工作簿（.xlsx）文件，或者文件已损坏。");

QString TooBigText()
{
    return QStringLiteral("工作簿中的工作表太大（解压后超过 %1 MB），不能导入。请把名单分成几个文件。")
        .arg(MaxSheetXmlBytes / (1024 * 1024));
}

const QString DamagedPrefix = QStringLiteral("文件已损坏：");

QString DamagedText(const QString &detail)
{
    return DamagedPrefix + detail;
}

// "B2" for row 2 (from 1), column 1 (from 0).
QString CellName(qint64 row, int column)
{
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters + QString::number(row);
}

struct TZipCloser {
    void operator()(zip_t *zip) const { zip_discard(zip); }
};
struct TZipFileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// An open workbook: the zip archive over the bytes in memory.
class TWorkbookZip {
public:
    explicit TWorkbookZip(const QByteArray &bytes) : FBytes(bytes)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source =
            zip_source_buffer_create(FBytes.constData(), static_cast<zip_uint64_t>(FBytes.size()), 0, &error);
        if (!source) {
            zip_error_fini(&error);
            throw ESheetError(NotAWorkbook);
        }
        zip_t *zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        zip_error_fini(&error);
        if (!zip) {
            zip_source_free(source);
            throw ESheetError(NotAWorkbook);
        }
        FZip.reset(zip);
    }

    // The archive read from the file as needed, so a large workbook is not held in memory whole.
    TWorkbookZip(const QString &path, TSheetProgress *progress) : Progress(progress)
    {
        int code = 0;
        zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
        if (!zip)
            throw ESheetError(NotAWorkbook);
        FZip.reset(zip);
    }

    // Where the reading is told and asked to stop; none for a read without a window.
    TSheetProgress *Progress = nullptr;

    void CheckCancel() const
    {
        if (Progress && Progress->cancel.load(std::memory_order_relaxed))
            throw ESheetCancelled();
    }

    bool Has(const QString &name) const { return Locate(name) >= 0; }

    zip_int64_t Locate(const QString &name) const
    {
        // Names are matched regardless of case: some writers put "xl/SharedStrings.xml".
        return zip_name_locate(FZip.get(), name.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    }

    qint64 UnpackedSize(const QString &name) const
    {
        const zip_int64_t index = Locate(name);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (index < 0 || zip_stat_index(FZip.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE))
            return 0;
        return stat.size > zip_uint64_t(MaxSheetXmlBytes) ? MaxSheetXmlBytes + 1 : qint64(stat.size);
    }

    zip_file_t *Open(const QString &name) const
    {
        const zip_int64_t index = Locate(name);
        if (index < 0)
            return nullptr;
        zip_file_t *file = zip_fopen_index(FZip.get(), static_cast<zip_uint64_t>(index), 0);
        if (!file) {
            const int code = zip_error_code_zip(zip_get_error(FZip.get()));
            if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
                throw ESheetError(QStringLiteral("工作簿受密码保护，请先在 Excel 中取消密码再导入。"));
            throw ESheetError(NotAWorkbook);
        }
        return file;
    }

private:
    QByteArray FBytes; // the archive reads from these bytes; they live as long as it does
    std::unique_ptr<zip_t, TZipCloser> FZip;
};

// One XML part of the workbook, unpacked piece by piece as the parser needs it, and never more than
// MaxSheetXmlBytes: a small file that unpacks to gigabytes (a zip bomb) ends with a message.
class TPartReader {
public:
    TPartReader(const TWorkbookZip &zip, const QString &name) : FZip(zip)
    {
        // What the archive says the part unpacks to is checked first; what it really unpacks to is
        // counted while reading, as the directory may lie.
        if (zip.UnpackedSize(name) > MaxSheetXmlBytes)
            throw ESheetError(TooBigText());
        FFile.reset(zip.Open(name));
    }

    bool IsOpen() const { return FFile != nullptr; }

    QXmlStreamReader::TokenType Next()
    {
        for (;;) {
            const QXmlStreamReader::TokenType token = FXml.readNext();
            if (token != QXmlStreamReader::Invalid || FXml.error() != QXmlStreamReader::PrematureEndOfDocumentError ||
                FEnd)
                return token;
            FZip.CheckCancel();
            char buffer[64 * 1024];
            const zip_int64_t n = zip_fread(FFile.get(), buffer, sizeof buffer);
            if (n < 0)
                throw ESheetError(NotAWorkbook);
            if (n == 0) {
                FEnd = true;
                continue;
            }
            FTotal += n;
            if (FTotal > MaxSheetXmlBytes)
                throw ESheetError(TooBigText());
            FXml.addData(QByteArray(buffer, static_cast<qsizetype>(n)));
        }
    }

    QXmlStreamReader &Xml() { return FXml; }

    // The part ended without its XML being whole or well formed.
    void CheckEnd()
    {
        if (FXml.hasError())
            throw ESheetError(NotAWorkbook);
    }

private:
    const TWorkbookZip &FZip;
    std::unique_ptr<zip_file_t, TZipFileCloser> FFile;
    QXmlStreamReader FXml;
    qint64 FTotal = 0;
    bool FEnd = false;
};

// Runs through a part; `start` sees each start element, `text` each piece of text, `end` each end
// element, with the local names (prefixes such as x: do not matter).
template <class Start, class Text, class End>
void WalkPart(const TWorkbookZip &zip, const QString &name, Start start, Text text, End end)
{
    TPartReader part(zip, name);
    if (!part.IsOpen())
        return;
    QXmlStreamReader &xml = part.Xml();
    for (;;) {
        const QXmlStreamReader::TokenType token = part.Next();
        if (token == QXmlStreamReader::EndDocument || token == QXmlStreamReader::Invalid)
            break;
        if (token == QXmlStreamReader::StartElement)
            start(xml);
        else if (token == QXmlStreamReader::Characters)
            text(xml.text());
        else if (token == QXmlStreamReader::EndElement)
            end(xml.name());
    }
    part.CheckEnd();
}

QString Attribute(const QXmlStreamReader &xml, QStringView localName)
{
    // Read through a const list: a loop over the temporary itself would copy it (a detach) every time.
    const QXmlStreamAttributes attributes = xml.attributes();
    for (const QXmlStreamAttribute &a : attributes)
        if (a.name() == localName)
            return a.value().toString();
    return {};
}

// A relationship's target, taken from the folder of the part that names it.
QString ResolveTarget(const QString &folder, const QString &target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(folder.isEmpty() ? target : folder + u'/' + target);
}

struct TRelation {
    QString Type;
    QString Target;
};

QHash<QString, TRelation> ReadRelations(const TWorkbookZip &zip, const QString &name, const QString &folder)
{
    QHash<QString, TRelation> relations;
    WalkPart(
        zip, name,
        [&](const QXmlStreamReader &xml) {
            if (xml.name() == u"Relationship")
                relations.insert(Attribute(xml, u"Id"),
                                 {Attribute(xml, u"Type"), ResolveTarget(folder, Attribute(xml, u"Target"))});
        },
        [](QStringView) {}, [](QStringView) {});
    return relations;
}

QString Folder(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

QString RelsOf(const QString &part)
{
    const QString folder = Folder(part);
    const QString file = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + file + QStringLiteral(".rels");
}

// "BC12" -> column 54 (from 0); -1 when the reference has no letters.
int ColumnOfReference(QStringView ref)
{
    int column = 0;
    qsizetype i = 0;
    for (; i < ref.size() && i < 4; ++i) {
        const char16_t c = ref[i].toUpper().unicode();
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c - u'A' + 1);
    }
    return i == 0 ? -1 : column - 1;
}

// The row number of a reference such as "BC12" or of a row's r attribute, from 1; 0 when there is none.
qint64 RowOfReference(QStringView ref)
{
    qsizetype i = 0;
    while (i < ref.size() && ref[i].isLetter())
        ++i;
    bool ok = false;
    const qint64 row = ref.mid(i).toLongLong(&ok);
    return ok && row > 0 ? row : 0;
}

struct TStyles {
    std::vector<int> XfFormat;       // number format of each cell style
    QHash<int, QString> FormatCodes; // the formats the workbook defines
};

TStyles ReadStyles(const TWorkbookZip &zip, const QString &name)
{
    TStyles styles;
    bool inCellXfs = false;
    WalkPart(
        zip, name,
        [&](const QXmlStreamReader &xml) {
            const QStringView element = xml.name();
            if (element == u"numFmt") {
                styles.FormatCodes.insert(Attribute(xml, u"numFmtId").toInt(), Attribute(xml, u"formatCode"));
            } else if (element == u"cellXfs") {
                inCellXfs = true;
            } else if (element == u"xf" && inCellXfs && styles.XfFormat.size() < 65536) {
                styles.XfFormat.push_back(Attribute(xml, u"numFmtId").toInt());
            }
        },
        [](QStringView) {},
        [&](QStringView element) {
            if (element == u"cellXfs")
                inCellXfs = false;
        });
    return styles;
}

// Spreadsheet programs write a UTF-16 unit that XML cannot carry as _xHHHH_ (and an underscore that
// would start such a form as _x005F_); the text means the unit.
QString UnescapeXmlText(QString text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            const QStringView digits = QStringView(text).mid(i + 2, 4);
            bool ok = std::all_of(digits.begin(), digits.end(),
                                  [](QChar d) { return isxdigit(d.unicode() < 128 ? d.unicode() : 'g'); });
            const uint unit = ok ? digits.toUInt(&ok, 16) : 0;
            if (ok) {
                out += QChar(char16_t(unit));
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The texts of a string item: the <t> elements, directly or in rich-text runs; the phonetic guides
// (<rPh>) are not part of the text.
class TStringItem {
public:
    void Start(QStringView element)
    {
        if (element == u"t" && FPhonetic == 0)
            FInText = true;
        else if (element == u"rPh")
            ++FPhonetic;
    }
    void Text(QStringView text)
    {
        if (FInText)
            FValue += text;
    }
    void End(QStringView element)
    {
        if (element == u"t")
            FInText = false;
        else if (element == u"rPh" && FPhonetic > 0)
            --FPhonetic;
    }
    QString Take()
    {
        FInText = false;
        FPhonetic = 0;
        return UnescapeXmlText(std::exchange(FValue, QString()));
    }

private:
    QString FValue;
    bool FInText = false;
    int FPhonetic = 0;
};

// A string cell of the sheet, filled in once the shared strings are read.
struct TStringCell {
    qint32 row;      // in the table, from 0
    qint32 column;   // from 0
    qint32 sheetRow; // in the sheet, from 1 (for the message)
    quint32 index;   // in the shared strings
};

struct TStopWalk {};

// The shared strings at the sorted `wanted` indices, and no others: a table of millions of strings the
// sheet does not use costs neither memory nor the time to read past the last one used.
std::vector<QString> ReadSharedStrings(const TWorkbookZip &zip, const QString &name, const std::vector<quint32> &wanted)
{
    std::vector<QString> strings;
    if (wanted.empty())
        return strings;
    strings.reserve(wanted.size());
    TStringItem item;
    bool inItem = false;
    quint32 index = 0;
    try {
        WalkPart(
            zip, name,
            [&](const QXmlStreamReader &xml) {
                if (xml.name() == u"si") {
                    inItem = true;
                    item.Take();
                } else if (inItem) {
                    item.Start(xml.name());
                }
            },
            [&](QStringView text) {
                if (inItem && index == wanted[strings.size()])
                    item.Text(text);
            },
            [&](QStringView element) {
                if (element == u"si") {
                    if (index == wanted[strings.size()]) {
                        strings.push_back(item.Take());
                        if (strings.size() == wanted.size())
                            throw TStopWalk();
                    }
                    ++index;
                    inItem = false;
                } else if (inItem) {
                    item.End(element);
                }
            });
    } catch (const TStopWalk &) {
    }
    return strings;
}

class TSheetBuilder {
public:
    TSheetBuilder(const TStyles &styles, bool date1904, const TWorkbookZip &zip)
        : FStyles(styles), FDate1904(date1904), FZip(zip)
    {
    }

    void Start(const QXmlStreamReader &xml)
    {
        const QStringView element = xml.name();
        if (FInCell) {
            if (element == u"v") {
                FInValue = true;
            } else if (element == u"is") {
                FInInline = true;
                FItem.Take();
            } else if (FInInline) {
                FItem.Start(element);
            }
            return;
        }
        if (element == u"row") {
            const qint64 r = RowOfReference(Attribute(xml, u"r"));
            // Rows come in order; one numbered lower than the last is taken as the next.
            const qint64 next = r > FRow ? r : FRow + 1;
            if (next > 1048576)
                throw ESheetError(NotAWorkbook);
            NewRow(next);
            const QString hidden = Attribute(xml, u"hidden");
            FRowHidden = hidden == u"1" || hidden == u"true";
            if (FRowHidden)
                ++FHiddenBefore;
            FHiddenRowCounted = false;
            FColumn = -1;
        } else if (element == u"c") {
            // Every cell element takes time to read, empty or not: a sheet of millions of empty cells
            // ends here, in seconds, instead of after minutes.
            if (++FCellElements > MaxSheetCellElements)
                throw ESheetError(QStringLiteral("工作表的单元格太多（超过 %1 个，空单元格也算在内），不能导入。")
                                      .arg(MaxSheetCellElements));
            FInCell = true;
            FValue.clear();
            const QString ref = Attribute(xml, u"r");
            const int column = ColumnOfReference(ref);
            FColumn = column >= 0 ? column : FColumn + 1;
            if (const qint64 r = RowOfReference(ref); r > FRow) {
                NewRow(r); // a cell outside a <row>, or one that names a later row
                FRowHidden = false;
            }
            if (FRow == 0)
                NewRow(1);
            FType = Attribute(xml, u"t");
            FStyle = Attribute(xml, u"s").toInt();
        }
    }

    void Text(QStringView text)
    {
        if (FInValue) {
            if (FValue.size() < MaxSheetCellText)
                FValue += text;
        } else if (FInInline) {
            FItem.Text(text);
        }
    }

    void End(QStringView element)
    {
        if (!FInCell)
            return;
        if (element == u"v") {
            FInValue = false;
        } else if (element == u"is") {
            FInInline = false;
            FValue = FItem.Take();
        } else if (FInInline) {
            FItem.End(element);
        } else if (element == u"c") {
            FInCell = false;
            Cell();
        }
    }

    // The table, with the shared strings filled in from `name`.
    TSheetRows Take(const QString &sharedStrings)
    {
        std::vector<quint32> wanted;
        wanted.reserve(FStringCells.size());
        for (const TStringCell &cell : FStringCells)
            wanted.push_back(cell.index);
        std::sort(wanted.begin(), wanted.end());
        wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
        const std::vector<QString> strings = ReadSharedStrings(FZip, sharedStrings, wanted);
        for (const TStringCell &cell : FStringCells) {
            const auto at = std::lower_bound(wanted.begin(), wanted.end(), cell.index) - wanted.begin();
            if (size_t(at) >= strings.size())
                throw ESheetError(DamagedText(QStringLiteral("单元格 %1 指向不存在的共享字符串“%2”。")
                                                  .arg(CellName(cell.sheetRow, cell.column))
                                                  .arg(cell.index)));
            FRows[cell.row][cell.column] = strings[size_t(at)].left(MaxSheetCellText);
        }
        while (!FRows.isEmpty() && std::all_of(FRows.back().cbegin(), FRows.back().cend(),
                                               [](const QString &cell) { return cell.isEmpty(); }))
            FRows.removeLast();
        return std::move(FRows);
    }

    qint64 HiddenRows() const { return FHiddenRows; }

private:
    void NewRow(qint64 row)
    {
        FRow = row;
        if (FZip.Progress && (row & 1023) == 0) {
            FZip.Progress->rows.store(row, std::memory_order_relaxed);
            FZip.CheckCancel();
        }
    }

    void Cell()
    {
        if (FType == u"s") {
            bool ok = false;
            const QString value = FValue.trimmed();
            const uint index = value.toUInt(&ok);
            // An index that points nowhere is a damaged file, not an empty cell: rows would go missing unseen.
            if (!ok || index > uint(std::numeric_limits<qint32>::max()))
                throw ESheetError(DamagedText(QStringLiteral("单元格 %1 指向不存在的共享字符串“%2”。")
                                                  .arg(CellName(FRow, FColumn), value.left(20))));
            if (Store(QString(), true))
                FStringCells.push_back({qint32(FRow - 1 - FHiddenBefore), qint32(FColumn), qint32(FRow), index});
            return;
        }
        Store(CellText(), false);
    }

    QString CellText() const
    {
        if (FType == u"str")
            return UnescapeXmlText(FValue);
        if (FType == u"inlineStr" || FType == u"e" || FType == u"d")
            return FValue;
        if (FType == u"b")
            return FValue.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        const QString trimmed = FValue.trimmed();
        if (trimmed.isEmpty())
            return {};
        bool ok = false;
        const double number = trimmed.toDouble(&ok);
        if (!ok)
            return trimmed;
        const int format =
            FStyle >= 0 && FStyle < static_cast<int>(FStyles.XfFormat.size()) ? FStyles.XfFormat[size_t(FStyle)] : 0;
        return FormatCellNumber(number, format, FStyles.FormatCodes.value(format), FDate1904);
    }

    // Puts the text in its place; false when the cell is left out (empty, too far right, hidden).
    bool Store(const QString &text, bool always)
    {
        if (FColumn >= MaxSheetColumns || (text.isEmpty() && !always))
            return false;
        if (FRowHidden) {
            // A hidden row is left out, but counted when it holds something, so nobody is left out unseen.
            if (!FHiddenRowCounted)
                ++FHiddenRows;
            FHiddenRowCounted = true;
            return false;
        }
        const qint64 rowIndex = FRow - 1 - FHiddenBefore;
        // Each row up to this one, and each cell of its row up to this one, takes room even when empty;
        // what the row already holds is counted once.
        const qint64 rowsAdded = std::max<qint64>(0, rowIndex + 1 - FRows.size());
        const qint64 heldCells = rowIndex < FRows.size() ? FRows[rowIndex].size() : 0;
        FCells += rowsAdded + std::max<qint64>(0, FColumn + 1 - heldCells);
        if (FCells > MaxSheetCells)
            throw ESheetError(QStringLiteral("工作表的单元格太多（超过 %1 个），不能导入。").arg(MaxSheetCells));
        while (FRows.size() <= rowIndex)
            FRows.append(QStringList());
        QStringList &row = FRows[rowIndex];
        while (row.size() <= FColumn)
            row.append(QString());
        row[FColumn] = text;
        return true;
    }

    const TStyles &FStyles;
    bool FDate1904;
    const TWorkbookZip &FZip;
    TSheetRows FRows;
    std::vector<TStringCell> FStringCells;
    qint64 FCells = 0;
    qint64 FCellElements = 0;
    qint64 FRow = 0;          // from 1; 0 before the first row
    qint64 FHiddenBefore = 0; // hidden rows up to this one, which the table leaves out
    qint64 FHiddenRows = 0;   // hidden rows that held something
    bool FRowHidden = false, FHiddenRowCounted = false;
    int FColumn = -1;
    bool FInCell = false, FInValue = false, FInInline = false;
    QString FType;
    int FStyle = 0;
    QString FValue;
    TStringItem FItem;
};

TSheetRead ReadWorkbook(const TWorkbookZip &zip, int sheetChosen)
{
    // The workbook part, as the package's relations name it.
    QString workbook = QStringLiteral("xl/workbook.xml");
    for (const TRelation &r : ReadRelations(zip, QStringLiteral("_rels/.rels"), QString()))
        if (r.Type.endsWith(QStringLiteral("/officeDocument")) && zip.Has(r.Target))
            workbook = r.Target;
    if (!zip.Has(workbook))
        throw ESheetError(NotAWorkbook);

    TSheetRead read;
    read.isWorkbook = true;
    QStringList sheetIds;
    bool date1904 = false;
    WalkPart(
        zip, workbook,
        [&](const QXmlStreamReader &xml) {
            if (xml.name() == u"sheet" && sheetIds.size() < 4096) {
                sheetIds << Attribute(xml, u"id");
                const QString state = Attribute(xml, u"state");
                read.sheets << Attribute(xml, u"name");
                read.sheetHidden << (state == u"hidden" || state == u"veryHidden");
            } else if (xml.name() == u"workbookPr") {
                date1904 = Attribute(xml, u"date1904") == u"1" || Attribute(xml, u"date1904") == u"true";
            }
        },
        [](QStringView) {}, [](QStringView) {});

    // The sheet asked for, else the first one the workbook shows.
    read.sheet = sheetChosen >= 0 && sheetChosen < sheetIds.size() ? sheetChosen : -1;
    for (int i = 0; read.sheet < 0 && i < sheetIds.size(); ++i)
        if (!read.sheetHidden[i])
            read.sheet = i;
    if (read.sheet < 0 && !sheetIds.isEmpty())
        read.sheet = 0;

    const QHash<QString, TRelation> relations = ReadRelations(zip, RelsOf(workbook), Folder(workbook));
    QString sheet = read.sheet >= 0 ? relations.value(sheetIds[read.sheet]).Target : QString();
    QString sharedStrings, styles;
    for (const TRelation &r : relations) {
        if (r.Type.endsWith(QStringLiteral("/sharedStrings")))
            sharedStrings = r.Target;
        else if (r.Type.endsWith(QStringLiteral("/styles")))
            styles = r.Target;
    }
    const QString folder = Folder(workbook);
    auto fallback = [&](QString &part, const char *name) {
        if (part.isEmpty() || !zip.Has(part))
            part = ResolveTarget(folder, QString::fromLatin1(name));
    };
    if (read.sheet <= 0)
        fallback(sheet, "worksheets/sheet1.xml");
    fallback(sharedStrings, "sharedStrings.xml");
    fallback(styles, "styles.xml");
    if (!zip.Has(sheet))
        throw ESheetError(read.sheets.size() > 1
                              ? QStringLiteral("工作表“%1”不能读取（可能是图表）。").arg(read.sheets.value(read.sheet))
                              : QStringLiteral("工作簿中没有可以读取的工作表（第一张工作表可能是图表）。"));

    const TStyles cellStyles = ReadStyles(zip, styles);
    TSheetBuilder builder(cellStyles, date1904, zip);
    WalkPart(
        zip, sheet, [&](const QXmlStreamReader &xml) { builder.Start(xml); },
        [&](QStringView text) { builder.Text(text); }, [&](QStringView element) { builder.End(element); });
    read.rows = builder.Take(sharedStrings);
    read.hiddenRows = builder.HiddenRows();
    return read;
}

void RefuseOldWorkbook(QByteArrayView head)
{
    if (head.startsWith("\xD0\xCF\x11\xE0"))
        throw ESheetError(QStringLiteral("这是旧版 Excel 文件（.xls）或加密的工作簿，请在 Excel 中另存为"
                                         "“Excel 工作簿（*.xlsx）”后再导入。"));
    if (!head.startsWith("PK"))
        throw ESheetError(NotAWorkbook);
}

} // namespace

TSheetRows ReadXlsx(const QByteArray &bytes)
{
    RefuseOldWorkbook(bytes);
    const TWorkbookZip zip(bytes);
    return ReadWorkbook(zip, -1).rows;
}

// --- Files ----------------------------------------------------------------------------------------

namespace {

QString TooBigFileText(const QString &name)
{
    return QStringLiteral("文件“%1”太大（超过 %2 MB），不能导入。").arg(name).arg(MaxSheetFileBytes / (1024 * 1024));
}

// A text file read piece by piece: the pieces decoded and taken apart as they come, so what is held is
// the rows, not the file.
TSheetRead ReadTextFile(QFile &file, const QString &suffix, const TSheetOptions &options, TSheetProgress *progress)
{
    const QString name = QFileInfo(file.fileName()).fileName();
    constexpr qint64 Piece = 1 << 20;
    auto readPiece = [&] {
        if (progress && progress->cancel.load(std::memory_order_relaxed))
            throw ESheetCancelled();
        const QByteArray piece = file.read(Piece);
        if (file.error() != QFileDevice::NoError)
            throw ESheetError(QStringLiteral("不能读取文件“%1”：%2").arg(name, file.errorString()));
        return piece;
    };

    // The encoding, from the first few megabytes: what a file is written in shows there.
    TSheetRead read;
    TEncodingSniffer sniffer;
    for (int i = 0; i < 4; ++i) {
        const QByteArray piece = readPiece();
        if (piece.isEmpty())
            break;
        sniffer.Add(piece);
    }
    const TTextGuess guess = sniffer.Guess();
    read.encoding = options.encoding.value_or(guess.encoding);
    read.encodingCertain = options.encoding.has_value() || guess.certain;
    if (!file.seek(0))
        throw ESheetError(QStringLiteral("不能读取文件“%1”：%2").arg(name, file.errorString()));

    // Excel's "Unicode text" (UTF-16 with its mark, TABs between cells) quotes a cell that holds a line
    // break, a TAB or a quote, as CSV does; Excel reads it back so, and so do we.
    const bool utf16 = read.encoding == TTextEncoding::Utf16LE || read.encoding == TTextEncoding::Utf16BE;
    std::optional<TRowParser> parser;
    TTextDecoder decoder(read.encoding);
    for (;;) {
        const QByteArray piece = readPiece();
        if (piece.isEmpty())
            break;
        const QString text = decoder.Decode(piece);
        if (!parser) {
            if (suffix == u"csv") {
                // Spreadsheets of some countries separate with semicolons; a file with them and no commas is one.
                const QString firstLine = text.left(text.indexOf(u'\n'));
                const QChar separator = !firstLine.contains(u',') && firstLine.contains(u';') ? u';' : u',';
                parser.emplace(TTextLayout::Quoted, separator);
            } else if (utf16) {
                parser.emplace(TTextLayout::Quoted, u'\t');
            } else {
                parser.emplace(TTextLayout::Lines);
            }
        }
        parser->Feed(text);
        if (progress)
            progress->rows.store(parser->RowCount(), std::memory_order_relaxed);
    }
    if (parser)
        read.rows = parser->Finish();
    // Characters no list holds (unreadable bytes, private-use and control characters) tell a wrong guess.
    if (decoder.Doubtful() > 0)
        read.encodingCertain = false;
    return read;
}

} // namespace

TSheetRead ReadSheet(const QString &path, const TSheetOptions &options, TSheetProgress *progress)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ESheetError(QStringLiteral("不能打开文件“%1”：%2").arg(name, file.errorString()));
    if (file.size() > MaxSheetFileBytes)
        throw ESheetError(TooBigFileText(name));
    const QByteArray head = file.peek(8);
    const QString suffix = QFileInfo(path).suffix().toLower();
    try {
        // A workbook saved under another name is still a workbook.
        if (suffix == u"xlsx" || suffix == u"xls" || head.startsWith("PK\x03\x04") ||
            head.startsWith("\xD0\xCF\x11\xE0")) {
            RefuseOldWorkbook(head); // says what to do with it
            file.close();
            const TWorkbookZip zip(path, progress);
            return ReadWorkbook(zip, options.sheet);
        }
    } catch (const ESheetError &e) {
        const QString message = QString::fromUtf8(e.what());
        if (message.startsWith(DamagedPrefix))
            throw ESheetError(DamagedPrefix + QStringLiteral("“%1”中").arg(name) + message.mid(DamagedPrefix.size()));
        throw ESheetError(QStringLiteral("文件“%1”%2").arg(name, message));
    }
    return ReadTextFile(file, suffix, options, progress);
}

TSheetRows ReadSheetFile(const QString &path)
{
    return ReadSheet(path).rows;
}

// --- Choosing columns -----------------------------------------------------------------------------

int SheetColumnCount(const TSheetRows &rows)
{
    int count = 0;
    for (const QStringList &row : rows)
        for (int c = static_cast<int>(row.size()) - 1; c >= count; --c)
            if (!Trim(row[c]).isEmpty()) {
                count = c + 1;
                break;
            }
    return count;
}

namespace {

const QStringList NameTitles = {QStringLiteral("姓名"),
                                QStringLiteral("名字"),
                                QStringLiteral("名单"),
                                QStringLiteral("参选人"),
                                QStringLiteral("员工姓名"),
                                QStringLiteral("人员"),
                                QStringLiteral("抽奖显示内容(不能重复)"),
                                QStringLiteral("name"),
                                QStringLiteral("full name"),
                                QStringLiteral("names")};
const QStringList OtherTitles = {
    QStringLiteral("序号"),       QStringLiteral("编号"),       QStringLiteral("工号"),   QStringLiteral("员工编号"),
    QStringLiteral("部门"),       QStringLiteral("单位"),       QStringLiteral("公司"),   QStringLiteral("职位"),
    QStringLiteral("职务"),       QStringLiteral("岗位"),       QStringLiteral("性别"),   QStringLiteral("手机"),
    QStringLiteral("电话"),       QStringLiteral("手机号"),     QStringLiteral("号码"),   QStringLiteral("票号"),
    QStringLiteral("中奖奖项"),   QStringLiteral("备注"),       QStringLiteral("no"),     QStringLiteral("no."),
    QStringLiteral("id"),         QStringLiteral("department"), QStringLiteral("dept"),   QStringLiteral("team"),
    QStringLiteral("分组"),       QStringLiteral("组别"),       QStringLiteral("桌号"),   QStringLiteral("不参加"),
    QStringLiteral("不参加抽奖"), QStringLiteral("员工号"),     QStringLiteral("职工号"), QStringLiteral("group")};
const QStringList WorkIdTitles = {QStringLiteral("工号"),   QStringLiteral("员工编号"), QStringLiteral("员工号"),
                                  QStringLiteral("职工号"), QStringLiteral("work id"),  QStringLiteral("employee id")};
const QStringList GroupTitles = {QStringLiteral("分组"),       QStringLiteral("部门"), QStringLiteral("组别"),
                                 QStringLiteral("小组"),       QStringLiteral("桌号"), QStringLiteral("group"),
                                 QStringLiteral("department"), QStringLiteral("dept"), QStringLiteral("team")};
const QStringList LeftOutTitles = {QStringLiteral("不参加"), QStringLiteral("不参加抽奖"), QStringLiteral("不参与")};

// A title as it is compared: without blanks of any kind ("姓  名", "姓　名" are 姓名), in lower case.
QString FoldTitle(const QString &cell)
{
    QString folded;
    for (const QChar c : cell)
        if (!c.isSpace() && !IsLineBreak(c))
            folded += c.toLower();
    return folded;
}

bool IsTitle(const QString &cell, const QStringList &titles)
{
    if (cell.size() > 40)
        return false;
    const QString folded = FoldTitle(cell);
    return !folded.isEmpty() && std::any_of(titles.cbegin(), titles.cend(),
                                            [&](const QString &title) { return FoldTitle(title) == folded; });
}

} // namespace

bool LooksLikeHeader(const QStringList &firstRow)
{
    for (const QString &cell : firstRow)
        if (IsTitle(cell, NameTitles) || IsTitle(cell, OtherTitles))
            return true;
    return false;
}

qsizetype GuessFirstRow(const TSheetRows &rows)
{
    for (qsizetype r = 0; r < rows.size() && r < 10; ++r)
        if (LooksLikeHeader(rows[r]))
            return r;
    return 0;
}

int GuessNameColumn(const TSheetRows &rows, bool hasHeader, qsizetype firstRow)
{
    if (rows.size() <= firstRow)
        return 0;
    if (hasHeader)
        for (int c = 0; c < rows[firstRow].size(); ++c)
            if (IsTitle(rows[firstRow][c], NameTitles))
                return c;
    // Otherwise the first column whose first cells are mostly not plain numbers (a row number, a ticket).
    const int columns = SheetColumnCount(rows);
    const qsizetype from = firstRow + (hasHeader ? 1 : 0);
    const qsizetype to = std::min<qsizetype>(rows.size(), from + 20);
    for (int c = 0; c < columns; ++c) {
        int text = 0, numbers = 0;
        for (qsizetype r = from; r < to; ++r) {
            const QString cell = c < rows[r].size() ? Trim(rows[r][c]) : QString();
            if (cell.isEmpty())
                continue;
            bool number = false;
            cell.toDouble(&number);
            (number ? numbers : text) += 1;
        }
        if (text > numbers)
            return c;
    }
    return 0;
}

namespace {

QString CellLine(const QString &cell)
{
    QString text = BreaksToBlanks(cell);
    text.replace(u'\t', u' ');
    return text;
}

} // namespace

QStringList JoinColumns(const TSheetRows &rows, const QList<int> &columns, bool skipFirst, qsizetype firstRow)
{
    QStringList lines;
    if (columns.isEmpty())
        return lines;
    lines.reserve(rows.size());
    for (qsizetype r = std::max<qsizetype>(0, firstRow) + (skipFirst ? 1 : 0); r < rows.size(); ++r) {
        const QStringList &row = rows[r];
        auto cell = [&](int c) { return c >= 0 && c < row.size() ? CellLine(row[c]) : QString(); };
        const QString first = cell(columns.front());
        if (columns.size() == 1 || TrimName(first).isEmpty()) {
            lines << (TrimName(first).isEmpty() ? QString() : first);
            continue;
        }
        QStringList others;
        for (qsizetype i = 1; i < columns.size(); ++i)
            if (const QString other = TrimName(cell(columns[i])); !other.isEmpty())
                others << other;
        lines << (others.isEmpty() ? first : TrimName(first) + u'（' + others.join(u'，') + u'）');
    }
    return lines;
}

TColumnRoles GuessColumnRoles(const TSheetRows &rows, bool hasHeader, qsizetype firstRow)
{
    TColumnRoles roles;
    roles.nameColumns = {GuessNameColumn(rows, hasHeader, firstRow)};
    if (!hasHeader || firstRow < 0 || firstRow >= rows.size())
        return roles;
    const QStringList &titles = rows[firstRow];
    // The first column of each title; 分组 before 部门 when a list has both.
    const auto find = [&](const QStringList &names) {
        for (const QString &name : names)
            for (int c = 0; c < titles.size(); ++c)
                if (c != roles.nameColumns.front() && IsTitle(titles[c], {name}))
                    return c;
        return -1;
    };
    roles.workId = find(WorkIdTitles);
    roles.group = find(GroupTitles);
    roles.leftOut = find(LeftOutTitles);
    return roles;
}

QList<TImportPerson> PeopleFromRows(const TSheetRows &rows, const TColumnRoles &roles, bool skipFirst,
                                    qsizetype firstRow)
{
    const QStringList names = JoinColumns(rows, roles.nameColumns, skipFirst, firstRow);
    QList<TImportPerson> people;
    people.reserve(names.size());
    qsizetype r = std::max<qsizetype>(0, firstRow) + (skipFirst ? 1 : 0);
    for (const QString &name : names) {
        const QStringList &row = rows[r++];
        auto cell = [&row](int c) { return c >= 0 && c < row.size() ? CellLine(row[c]) : QString(); };
        people << TImportPerson{name, cell(roles.workId), cell(roles.group), IsLeftOutMark(cell(roles.leftOut))};
    }
    return people;
}
