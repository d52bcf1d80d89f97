#include "core/settings/IniHelper.h"

#include "core/common/Convert.h"
#include "core/common/DataFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <optional>
#include <vector>

namespace {

constexpr qsizetype MaxValueLength = 2047;
// How long a write waits for another writer of the same file.
constexpr int LockWaitMs = 3000;

// --- The file as lines ---------------------------------------------------------------------------

// One line with its own terminator ("\r\n", "\n", or empty for a last line without one). `raw` holds the
// line's bytes as they came, terminator included, so that lines a write does not touch go back byte for
// byte; a line the write changes or adds has none and is written as UTF-8.
struct Line {
    QString text;
    QString eol;
    QByteArray raw;
};

struct IniText {
    std::vector<Line> lines;
    QString eol = QStringLiteral("\n"); // for lines a write adds: the file's own line ending
    QByteArray bom;                     // a UTF-8 byte order mark the file began with, kept
};

bool IsBlank(QChar c)
{
    return c == ' ' || c == '\t';
}

// Only spaces and tabs: other white space (an ideographic space in a title, say) belongs to the value.
QString TrimBlanks(const QString &s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && IsBlank(s[begin]))
        ++begin;
    while (end > begin && IsBlank(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

bool SameName(const QString &a, const QString &b)
{
    return AsciiLower(a) == AsciiLower(b);
}

QString ResolvePath(const QString &fileName)
{
    const QString config = QString::fromUtf8(DataFolder::ConfigFile);
    if (fileName == config || fileName == QStringLiteral("Data\\Config.ini"))
        return DataFolder::ProgramDir() + config;
    return fileName;
}

// Files are written as UTF-8; older ones may carry a BOM, be UTF-16 (Windows "Unicode"), or hold lines
// saved by other editors in the Chinese ANSI code page, which GB18030 covers. Each line is decoded on its
// own (UTF-8 when it is valid UTF-8, else GB18030), so one such line never garbles the others.
QString DecodeLine(const QByteArray &bytes)
{
    // Stateless, so that a sequence cut off at the end counts as invalid too.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gb18030("GB18030");
    return gb18030.isValid() ? gb18030(bytes) : text;
}

void AddLine(IniText &ini, QString text, QByteArray raw, bool &eolKnown)
{
    QString eol;
    if (text.endsWith('\n')) {
        text.chop(1);
        eol = QStringLiteral("\n");
        if (text.endsWith('\r')) {
            text.chop(1);
            eol = QStringLiteral("\r\n");
        }
        if (!eolKnown) {
            ini.eol = eol;
            eolKnown = true;
        }
    }
    ini.lines.push_back({std::move(text), std::move(eol), std::move(raw)});
}

IniText Parse(const QByteArray &bytes)
{
    IniText ini;
    bool eolKnown = false;
    if (bytes.startsWith("\xFF\xFE")) {
        // UTF-16: decoded whole; its lines go back as UTF-8 when the file is written.
        QStringDecoder utf16(QStringConverter::Utf16LE);
        const QString content = utf16(bytes.mid(2));
        qsizetype start = 0;
        while (start < content.size()) {
            const qsizetype nl = content.indexOf('\n', start);
            const qsizetype end = nl < 0 ? content.size() : nl + 1;
            AddLine(ini, content.mid(start, end - start), QByteArray(), eolKnown);
            start = end;
        }
        return ini;
    }
    qsizetype start = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        ini.bom = bytes.left(3);
        start = 3;
    }
    while (start < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', start);
        const qsizetype end = nl < 0 ? bytes.size() : nl + 1;
        const QByteArray raw = bytes.mid(start, end - start);
        AddLine(ini, DecodeLine(raw), raw, eolKnown);
        start = end;
    }
    return ini;
}

// A missing file is an empty one; nullopt means the file is there but cannot be read (a folder, say).
std::optional<IniText> Load(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return IniText();
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return Parse(bytes);
}

// Where a key stands: its line, or else the line after which it belongs in its section.
struct Place {
    qsizetype keyLine = -1;
    qsizetype sectionLastLine = -1; // last non-blank line of the first matching section, -1 without one
    qsizetype valueStart = -1;      // in the key's line, the first character after "="
};

Place Locate(const IniText &ini, const QString &section, const QString &key)
{
    Place place;
    bool inSection = false;
    bool inFirstSection = false; // a later line of the same name continues the section, but keys go to the first
    for (qsizetype i = 0; i < qsizetype(ini.lines.size()); ++i) {
        const QString &text = ini.lines[i].text;
        const QString trimmed = TrimBlanks(text);
        if (trimmed.startsWith('[')) {
            const qsizetype close = trimmed.indexOf(']');
            const QString name = TrimBlanks(trimmed.mid(1, close < 0 ? -1 : close - 1));
            inSection = SameName(name, section);
            inFirstSection = inSection && place.sectionLastLine < 0;
            if (inFirstSection)
                place.sectionLastLine = i;
            continue;
        }
        if (!inSection || trimmed.isEmpty())
            continue;
        if (inFirstSection)
            place.sectionLastLine = i;
        const qsizetype eq = text.indexOf('=');
        if (eq >= 0 && place.keyLine < 0 && SameName(TrimBlanks(text.left(eq)), key)) {
            place.keyLine = i;
            place.valueStart = eq + 1;
        }
    }
    return place;
}

QString ValueOf(const QString &lineText, qsizetype valueStart)
{
    QString value = TrimBlanks(lineText.mid(valueStart));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    if (value.size() > MaxValueLength) {
        const qsizetype cut = value[MaxValueLength - 1].isHighSurrogate() ? MaxValueLength - 1 : MaxValueLength;
        value.truncate(cut);
    }
    return value;
}

// The outcome of reading one key: the store failed, or the key's value, or no such key.
struct Stored {
    bool failed = false;
    std::optional<QString> value;
};

Stored ReadValue(const QString &section, const QString &key, const QString &fileName)
{
    const std::optional<IniText> ini = Load(ResolvePath(fileName));
    if (!ini)
        return {true, std::nullopt};
    const Place place = Locate(*ini, TrimBlanks(section), TrimBlanks(key));
    if (place.keyLine < 0)
        return {};
    return {false, ValueOf(ini->lines[place.keyLine].text, place.valueStart)};
}

int32_t IntegerOf(const Stored &stored, int32_t def)
{
    return stored.value ? TryStrToInt(*stored.value).value_or(def) : def;
}

// A line break or NUL would break the line layout; a broken UTF-16 character (a lone surrogate) cannot
// be written as UTF-8 and would come back altered.
bool HasLineBreakOrNul(const QString &s)
{
    return s.contains('\r') || s.contains('\n') || s.contains(QChar(0)) || !s.isValidUtf16();
}

// Texts that would break the line layout, or let a value smuggle in keys and sections, are refused.
bool SafeToWrite(const QString &section, const QString &key, const QString &value)
{
    return !HasLineBreakOrNul(section) && !section.contains(']') && !HasLineBreakOrNul(key) && !key.isEmpty() &&
           !key.contains('=') && !key.startsWith('[') && !HasLineBreakOrNul(value);
}

// Without any write permission bit the file counts as read-only, even for root, whom the bits do not
// stop. (WriteUser is left out: it answers for the running user, so it is set for root.)
bool ReadOnly(const QFileInfo &info)
{
    const auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !info.isWritable() || !(info.permissions() & anyWrite);
}

// Puts one key into the lines: replaced where it stands, else added at the end of its section, else in
// a new section at the end of the file.
void SetValue(IniText &ini, const QString &sectionName, const QString &keyName, const QString &value)
{
    std::vector<Line> &lines = ini.lines;
    const Place place = Locate(ini, sectionName, keyName);
    if (place.keyLine >= 0) {
        // Keep the stored key spelling and the blanks around "=".
        QString &text = lines[place.keyLine].text;
        qsizetype valueStart = place.valueStart;
        while (valueStart < text.size() && IsBlank(text[valueStart]))
            ++valueStart;
        text = text.left(valueStart) + value;
        lines[place.keyLine].raw.clear();
        return;
    }
    std::vector<Line> added;
    if (place.sectionLastLine < 0)
        added.push_back({'[' + sectionName + ']', ini.eol, QByteArray()});
    added.push_back({keyName + '=' + value, ini.eol, QByteArray()});
    const qsizetype after = place.sectionLastLine >= 0 ? place.sectionLastLine : qsizetype(lines.size()) - 1;
    if (after >= 0 && lines[after].eol.isEmpty()) {
        // The line only gains its terminator: its own bytes stay as they were.
        lines[after].eol = ini.eol;
        if (!lines[after].raw.isNull())
            lines[after].raw += ini.eol.toLatin1();
    }
    lines.insert(lines.begin() + (after + 1), added.begin(), added.end());
}

bool WriteValues(const QString &section, const TIniValues &values, const QString &fileName)
{
    const QString sectionName = TrimBlanks(section);
    for (const auto &[key, value] : values) {
        if (!SafeToWrite(sectionName, TrimBlanks(key), value))
            return false;
    }
    const QString path = ResolvePath(fileName);
    const QFileInfo info(path);
    if (info.isFile() && ReadOnly(info))
        return false;
    // Read, change and replace under a lock, so that two writers (two windows, two copies of the program)
    // never lose each other's keys: the last writer of a key wins. A lock left by a killed process is
    // taken over.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(LockWaitMs))
        return false;
    std::optional<IniText> ini = Load(path);
    if (!ini)
        return false;
    for (const auto &[key, value] : values)
        SetValue(*ini, sectionName, TrimBlanks(key), value);

    QByteArray bytes = ini->bom;
    for (const Line &line : ini->lines)
        bytes += line.raw.isNull() ? (line.text + line.eol).toUtf8() : line.raw;

    // The new content goes to a side file that replaces the old one only once it is complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// --- Colour names ----------------------------------------------------------------------------------

struct NamedColor {
    const char *name;
    TColor color;
};

constexpr TColor Rgb(uint32_t red, uint32_t green, uint32_t blue)
{
    return TColor(red | (green << 8) | (blue << 16));
}

constexpr TColor Element(uint32_t index)
{
    return TColor(0xFF000000u | index);
}

// One table for both directions, so that every name written is read back as the same colour.
constexpr NamedColor ColorNames[] = {
    {"clBlack", Rgb(0x00, 0x00, 0x00)},
    {"clMaroon", Rgb(0x80, 0x00, 0x00)},
    {"clGreen", Rgb(0x00, 0x80, 0x00)},
    {"clOlive", Rgb(0x80, 0x80, 0x00)},
    {"clNavy", Rgb(0x00, 0x00, 0x80)},
    {"clPurple", Rgb(0x80, 0x00, 0x80)},
    {"clTeal", Rgb(0x00, 0x80, 0x80)},
    {"clGray", Rgb(0x80, 0x80, 0x80)},
    {"clSilver", Rgb(0xC0, 0xC0, 0xC0)},
    {"clRed", Rgb(0xFF, 0x00, 0x00)},
    {"clLime", Rgb(0x00, 0xFF, 0x00)},
    {"clYellow", Rgb(0xFF, 0xFF, 0x00)},
    {"clBlue", Rgb(0x00, 0x00, 0xFF)},
    {"clFuchsia", Rgb(0xFF, 0x00, 0xFF)},
    {"clAqua", Rgb(0x00, 0xFF, 0xFF)},
    {"clWhite", Rgb(0xFF, 0xFF, 0xFF)},
    {"clMoneyGreen", Rgb(0xC0, 0xDC, 0xC0)},
    {"clSkyBlue", Rgb(0xA6, 0xCA, 0xF0)},
    {"clCream", Rgb(0xFF, 0xFB, 0xF0)},
    {"clMedGray", Rgb(0xA0, 0xA0, 0xA4)},
    // Desktop element colours: the element's index among the desktop colours (25 has no name).
    {"clScrollBar", Element(0)},
    {"clBackground", Element(1)},
    {"clActiveCaption", Element(2)},
    {"clInactiveCaption", Element(3)},
    {"clMenu", Element(4)},
    {"clWindow", Element(5)},
    {"clWindowFrame", Element(6)},
    {"clMenuText", Element(7)},
    {"clWindowText", Element(8)},
    {"clCaptionText", Element(9)},
    {"clActiveBorder", Element(10)},
    {"clInactiveBorder", Element(11)},
    {"clAppWorkSpace", Element(12)},
    {"clHighlight", Element(13)},
    {"clHighlightText", Element(14)},
    {"clBtnFace", Element(15)},
    {"clBtnShadow", Element(16)},
    {"clGrayText", Element(17)},
    {"clBtnText", Element(18)},
    {"clInactiveCaptionText", Element(19)},
    {"clBtnHighlight", Element(20)},
    {"cl3DDkShadow", Element(21)},
    {"cl3DLight", Element(22)},
    {"clInfoText", Element(23)},
    {"clInfoBk", Element(24)},
    {"clHotLight", Element(26)},
    {"clGradientActiveCaption", Element(27)},
    {"clGradientInactiveCaption", Element(28)},
    {"clMenuHighlight", Element(29)},
    {"clMenuBar", Element(30)},
    {"clNone", TColor(0x1FFFFFFF)},
    {"clDefault", TColor(0x20000000)},
};

// Every operation answers with its fallback instead of raising (out of memory included).
template <typename Result, typename Operation>
Result NoThrow(Result fallback, Operation operation) noexcept
{
    try {
        return operation();
    } catch (...) {
        return fallback;
    }
}

} // namespace

QString ReadIniString(const QString &section, const QString &key, const QString &def, const QString &fileName)
{
    return NoThrow(QString(), [&] {
        const Stored stored = ReadValue(section, key, fileName);
        return stored.failed ? QString() : stored.value.value_or(def);
    });
}

int32_t ReadIniInteger(const QString &section, const QString &key, int32_t def, const QString &fileName)
{
    return NoThrow(int32_t(-1), [&] {
        const Stored stored = ReadValue(section, key, fileName);
        return stored.failed ? int32_t(-1) : IntegerOf(stored, def);
    });
}

bool ReadIniBool(const QString &section, const QString &key, bool def, const QString &fileName)
{
    return NoThrow(false, [&] {
        const Stored stored = ReadValue(section, key, fileName);
        return !stored.failed && IntegerOf(stored, def ? 1 : 0) != 0;
    });
}

bool WriteIniString(const QString &section, const QString &key, const QString &value, const QString &fileName)
{
    return NoThrow(false, [&] { return WriteValues(section, {{key, value}}, fileName); });
}

bool IniCanHold(const QString &value)
{
    return !HasLineBreakOrNul(value);
}

bool WriteIniStrings(const QString &section, const TIniValues &values, const QString &fileName)
{
    return NoThrow(false, [&] { return WriteValues(section, values, fileName); });
}

bool WriteIniBool(const QString &section, const QString &key, bool value, const QString &fileName)
{
    return WriteIniString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"), fileName);
}

QString ColorToString(TColor color)
{
    for (const NamedColor &named : ColorNames) {
        if (named.color == color)
            return QString::fromLatin1(named.name);
    }
    return QStringLiteral("$%1").arg(uint32_t(color), 8, 16, QChar('0')).toUpper();
}

TColor StringToColor(const QString &text)
{
    const QString lower = AsciiLower(text);
    for (const NamedColor &named : ColorNames) {
        if (lower == AsciiLower(QString::fromLatin1(named.name)))
            return named.color;
    }
    return StrToInt(text);
}
