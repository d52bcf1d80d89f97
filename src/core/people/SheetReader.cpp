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
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

// --- Text files -----------------------------------------------------------------------------------

TTextEncoding DetectTextEncoding(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TTextEncoding::Utf8Bom;
    if (bytes.startsWith("\xFF\xFE"))
        return TTextEncoding::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return TTextEncoding::Utf16BE;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes); // decoding happens on the conversion
    return utf8.hasError() ? TTextEncoding::Gb18030 : TTextEncoding::Utf8;
}

QString EncodingName(TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Utf8: return QStringLiteral("UTF-8");
    case TTextEncoding::Utf8Bom: return QStringLiteral("UTF-8 (BOM)");
    case TTextEncoding::Utf16LE: return QStringLiteral("UTF-16LE");
    case TTextEncoding::Utf16BE: return QStringLiteral("UTF-16BE");
    case TTextEncoding::Gb18030: return QStringLiteral("GB18030");
    }
    return {};
}

QString DecodeText(const QByteArray &bytes)
{
    const TTextEncoding encoding = DetectTextEncoding(bytes);
    switch (encoding) {
    case TTextEncoding::Utf8: return QString::fromUtf8(bytes);
    case TTextEncoding::Utf8Bom: return QString::fromUtf8(bytes.mid(3));
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE: {
        QStringDecoder decoder(encoding == TTextEncoding::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::Stateless);
        return decoder.decode(bytes.mid(2));
    }
    case TTextEncoding::Gb18030: {
        QStringDecoder decoder("GB18030", QStringDecoder::Flag::Stateless);
        if (decoder.isValid())
            return decoder.decode(bytes);
        return QString::fromLocal8Bit(bytes); // a Qt without ICU: nothing better at hand
    }
    }
    return {};
}

namespace {

QString TooManyCellsText()
{
    return QStringLiteral("文件的单元格太多（超过 %1 个），不能导入。请把名单分成几个文件。").arg(MaxSheetCells);
}

// Rows of a text file keep at most MaxSheetColumns cells, and the file at most MaxSheetCells: a file of
// nothing but separators or line breaks would otherwise take gigabytes.
class TCellBudget {
public:
    void Add(QStringList &row, const QString &cell)
    {
        if (row.size() >= MaxSheetColumns)
            return;
        if (++FCells > MaxSheetCells)
            throw ESheetError(TooManyCellsText());
        row << cell;
    }

private:
    qint64 FCells = 0;
};

} // namespace

TSheetRows ParseCsv(const QString &text, QChar separator)
{
    TCellBudget budget;
    TSheetRows rows;
    QStringList row;
    QString field;
    bool quoted = false;   // inside a quoted field
    bool anything = false; // the current record has begun
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < size && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"' && field.isEmpty()) {
            quoted = true;
            anything = true;
        } else if (c == separator) {
            budget.Add(row, field);
            field.clear();
            anything = true;
        } else if (c == u'\r' || c == u'\n') {
            budget.Add(row, field);
            field.clear();
            rows << row;
            row.clear();
            anything = false;
            if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
                ++i;
        } else {
            field += c;
            anything = true;
        }
    }
    if (anything || quoted || !field.isEmpty()) {
        budget.Add(row, field);
        rows << row;
    }
    return rows;
}

TSheetRows ParseTabText(const QString &text)
{
    TSheetRows rows;
    // The same line breaks as the paste import: what one file calls a line, the box calls one too.
    qsizetype begin = 0;
    const qsizetype size = text.size();
    TCellBudget budget;
    auto add = [&](qsizetype end) {
        QStringList row;
        for (const QStringView cell : QStringView(text).mid(begin, end - begin).split(u'\t'))
            budget.Add(row, cell.toString());
        rows << row;
    };
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (!IsLineBreak(c))
            continue;
        add(i);
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        begin = i + 1;
    }
    if (begin < size)
        add(size);
    return rows;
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
    TPartReader(const TWorkbookZip &zip, const QString &name)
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
    for (const QXmlStreamAttribute &a : xml.attributes())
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
        return std::exchange(FValue, QString());
    }

private:
    QString FValue;
    bool FInText = false;
    int FPhonetic = 0;
};

QStringList ReadSharedStrings(const TWorkbookZip &zip, const QString &name)
{
    QStringList strings;
    TStringItem item;
    bool inItem = false;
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
        [&](QStringView text) { item.Text(text); },
        [&](QStringView element) {
            if (element == u"si") {
                strings << item.Take();
                inItem = false;
            } else if (inItem) {
                item.End(element);
            }
        });
    return strings;
}

class TSheetBuilder {
public:
    TSheetBuilder(const QStringList &strings, const TStyles &styles, bool date1904)
        : FStrings(strings), FStyles(styles), FDate1904(date1904)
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
            FRow = r > FRow ? r : FRow + 1;
            FColumn = -1;
            if (FRow > 1048576)
                throw ESheetError(NotAWorkbook);
        } else if (element == u"c") {
            FInCell = true;
            FValue.clear();
            const QString ref = Attribute(xml, u"r");
            const int column = ColumnOfReference(ref);
            FColumn = column >= 0 ? column : FColumn + 1;
            if (const qint64 r = RowOfReference(ref); r > FRow)
                FRow = r; // a cell outside a <row>, or one that names a later row
            if (FRow == 0)
                FRow = 1;
            FType = Attribute(xml, u"t");
            FStyle = Attribute(xml, u"s").toInt();
        }
    }

    void Text(QStringView text)
    {
        if (FInValue)
            FValue += text;
        else if (FInInline)
            FItem.Text(text);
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
            Store(CellText());
        }
    }

    TSheetRows Take()
    {
        while (!FRows.isEmpty() && std::all_of(FRows.back().cbegin(), FRows.back().cend(),
                                               [](const QString &cell) { return cell.isEmpty(); }))
            FRows.removeLast();
        return std::move(FRows);
    }

private:
    QString CellText() const
    {
        if (FType == u"s") {
            bool ok = false;
            const int index = FValue.trimmed().toInt(&ok);
            return ok && index >= 0 && index < FStrings.size() ? FStrings[index] : QString();
        }
        if (FType == u"inlineStr" || FType == u"str" || FType == u"e" || FType == u"d")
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

    void Store(const QString &text)
    {
        if (FColumn >= MaxSheetColumns || text.isEmpty())
            return;
        const qint64 rowIndex = FRow - 1;
        // Each row up to this one, and each cell up to this one, takes room even when empty.
        const qint64 added = std::max<qint64>(0, rowIndex + 1 - FRows.size()) + (FColumn + 1);
        FCells += added;
        if (FCells > MaxSheetCells)
            throw ESheetError(QStringLiteral("工作表的单元格太多（超过 %1 个），不能导入。").arg(MaxSheetCells));
        while (FRows.size() <= rowIndex)
            FRows.append(QStringList());
        QStringList &row = FRows[rowIndex];
        while (row.size() <= FColumn)
            row.append(QString());
        row[FColumn] = text;
    }

    const QStringList &FStrings;
    const TStyles &FStyles;
    bool FDate1904;
    TSheetRows FRows;
    qint64 FCells = 0;
    qint64 FRow = 0; // from 1; 0 before the first row
    int FColumn = -1;
    bool FInCell = false, FInValue = false, FInInline = false;
    QString FType;
    int FStyle = 0;
    QString FValue;
    TStringItem FItem;
};

} // namespace

TSheetRows ReadXlsx(const QByteArray &bytes)
{
    if (bytes.startsWith("\xD0\xCF\x11\xE0"))
        throw ESheetError(QStringLiteral("这是旧版 Excel 文件（.xls）或加密的工作簿，请在 Excel 中另存为"
                                         "“Excel 工作簿（*.xlsx）”后再导入。"));
    if (!bytes.startsWith("PK"))
        throw ESheetError(NotAWorkbook);
    const TWorkbookZip zip(bytes);

    // The workbook part, as the package's relations name it.
    QString workbook = QStringLiteral("xl/workbook.xml");
    for (const TRelation &r : ReadRelations(zip, QStringLiteral("_rels/.rels"), QString()))
        if (r.Type.endsWith(QStringLiteral("/officeDocument")) && zip.Has(r.Target))
            workbook = r.Target;
    if (!zip.Has(workbook))
        throw ESheetError(NotAWorkbook);

    QString firstSheetId;
    bool date1904 = false;
    WalkPart(
        zip, workbook,
        [&](const QXmlStreamReader &xml) {
            if (xml.name() == u"sheet" && firstSheetId.isEmpty())
                firstSheetId = Attribute(xml, u"id");
            else if (xml.name() == u"workbookPr")
                date1904 = Attribute(xml, u"date1904") == u"1" || Attribute(xml, u"date1904") == u"true";
        },
        [](QStringView) {}, [](QStringView) {});

    const QHash<QString, TRelation> relations = ReadRelations(zip, RelsOf(workbook), Folder(workbook));
    QString sheet = relations.value(firstSheetId).Target;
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
    fallback(sheet, "worksheets/sheet1.xml");
    fallback(sharedStrings, "sharedStrings.xml");
    fallback(styles, "styles.xml");
    if (!zip.Has(sheet))
        throw ESheetError(QStringLiteral("工作簿中没有可以读取的工作表（第一张工作表可能是图表）。"));

    const QStringList strings = ReadSharedStrings(zip, sharedStrings);
    const TStyles cellStyles = ReadStyles(zip, styles);
    TSheetBuilder builder(strings, cellStyles, date1904);
    WalkPart(
        zip, sheet, [&](const QXmlStreamReader &xml) { builder.Start(xml); },
        [&](QStringView text) { builder.Text(text); }, [&](QStringView element) { builder.End(element); });
    return builder.Take();
}

// --- Files ----------------------------------------------------------------------------------------

TSheetRows ReadSheetFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ESheetError(QStringLiteral("不能打开文件“%1”：%2").arg(name, file.errorString()));
    if (file.size() > MaxSheetFileBytes)
        throw ESheetError(
            QStringLiteral("文件“%1”太大（超过 %2 MB），不能导入。").arg(name).arg(MaxSheetFileBytes / (1024 * 1024)));
    const QByteArray bytes = file.read(MaxSheetFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw ESheetError(QStringLiteral("不能读取文件“%1”：%2").arg(name, file.errorString()));
    if (bytes.size() > MaxSheetFileBytes)
        throw ESheetError(
            QStringLiteral("文件“%1”太大（超过 %2 MB），不能导入。").arg(name).arg(MaxSheetFileBytes / (1024 * 1024)));

    const QString suffix = QFileInfo(path).suffix().toLower();
    try {
        // A workbook saved under another name is still a workbook.
        if (suffix == u"xlsx" || bytes.startsWith("PK\x03\x04"))
            return ReadXlsx(bytes);
        if (suffix == u"xls" || bytes.startsWith("\xD0\xCF\x11\xE0"))
            return ReadXlsx(bytes); // says what to do with it
    } catch (const ESheetError &e) {
        throw ESheetError(QStringLiteral("文件“%1”%2").arg(name, QString::fromUtf8(e.what())));
    }
    const QString text = DecodeText(bytes);
    if (suffix == u"csv") {
        // Spreadsheets of some countries separate with semicolons; a file with them and no commas is one.
        const QString firstLine = text.left(text.indexOf(u'\n'));
        const QChar separator = !firstLine.contains(u',') && firstLine.contains(u';') ? u';' : u',';
        return ParseCsv(text, separator);
    }
    return ParseTabText(text);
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
    QStringLiteral("序号"),     QStringLiteral("编号"),       QStringLiteral("工号"), QStringLiteral("员工编号"),
    QStringLiteral("部门"),     QStringLiteral("单位"),       QStringLiteral("公司"), QStringLiteral("职位"),
    QStringLiteral("职务"),     QStringLiteral("岗位"),       QStringLiteral("性别"), QStringLiteral("手机"),
    QStringLiteral("电话"),     QStringLiteral("手机号"),     QStringLiteral("号码"), QStringLiteral("票号"),
    QStringLiteral("中奖奖项"), QStringLiteral("备注"),       QStringLiteral("no"),   QStringLiteral("no."),
    QStringLiteral("id"),       QStringLiteral("department"), QStringLiteral("dept"), QStringLiteral("team")};

bool IsTitle(const QString &cell, const QStringList &titles)
{
    const QString folded = Trim(cell).toLower();
    return !folded.isEmpty() && titles.contains(folded);
}

} // namespace

bool LooksLikeHeader(const QStringList &firstRow)
{
    for (const QString &cell : firstRow)
        if (IsTitle(cell, NameTitles) || IsTitle(cell, OtherTitles))
            return true;
    return false;
}

int GuessNameColumn(const TSheetRows &rows, bool hasHeader)
{
    if (rows.isEmpty())
        return 0;
    if (hasHeader)
        for (int c = 0; c < rows.front().size(); ++c)
            if (IsTitle(rows.front()[c], NameTitles))
                return c;
    // Otherwise the first column whose first cells are mostly not plain numbers (a row number, a ticket).
    const int columns = SheetColumnCount(rows);
    const qsizetype from = hasHeader ? 1 : 0;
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

QStringList JoinColumns(const TSheetRows &rows, const QList<int> &columns, bool skipFirst)
{
    QStringList lines;
    if (columns.isEmpty())
        return lines;
    lines.reserve(rows.size());
    for (qsizetype r = skipFirst ? 1 : 0; r < rows.size(); ++r) {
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
