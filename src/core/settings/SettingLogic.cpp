/*
 * Reads the display keys and the drawing order from the settings file's section Main, each with
 * the default its caller needs, and turns stored values into the texts, indexes and lists that the
 * settings dialog and the draw screen use. Only the reads, ProvisionPrizeSort's write and the
 * picture size check touch files; the rest work on their arguments alone. The colour list is built
 * once and shared by every later call. The exception helpers demangle type names through the C++
 * ABI, so failure boxes show readable class names.
 */
#include "core/settings/SettingLogic.h"

#include "core/common/DataFolder.h"
#include "core/settings/IniHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cxxabi.h>

#include <algorithm>

#include <cstdlib>
#include <memory>
#include <typeinfo>

QString ReadScreenSetting(TDisplayKeyId id)
{
    const TDisplayKey &k = DisplayKey(id);
    // The key name is ASCII and is passed as Latin-1; the defaults hold Chinese text, so they are
    // decoded as UTF-8.
    return ReadIniString(IniSettings::MainSection(), QString::fromLatin1(k.key), QString::fromUtf8(k.screenDefault),
                         IniSettings::File());
}

int ReadScreenNumber(TDisplayKeyId id)
{
    const TDisplayKey &k = DisplayKey(id);
    // The default is parsed from the table's text: "35" for MainTitleFontSize gives 35, and
    // BackgroundPic's empty default gives 0 through atoi.
    return ReadIniInteger(IniSettings::MainSection(), QString::fromLatin1(k.key), std::atoi(k.screenDefault),
                          IniSettings::File());
}

QString ReadDialogSetting(TDisplayKeyId id)
{
    const TDisplayKey &k = DisplayKey(id);
    // Same key as ReadScreenSetting but with the dialog column as fallback, so a missing
    // MainTitleFont shows as 宋体 here and as Tahoma on the draw screen.
    return ReadIniString(IniSettings::MainSection(), QString::fromLatin1(k.key), QString::fromUtf8(k.dialogDefault),
                         IniSettings::File());
}

QString UnstorableValueText(const QString &value)
{
    return QStringLiteral("“%1”含有设置文件无法保存的字符，本次修改没有保存。").arg(value);
}

QString OneLineTitle(const QString &edited)
{
    return Trim(BreaksToBlanks(edited));
}

QString ReadPrizeSort(const char *missingDefault)
{
    const QString stored = ReadIniString(IniSettings::MainSection(), QString::fromLatin1(KeyPrizeSort),
                                         QString::fromLatin1(missingDefault), IniSettings::File());
    // The default goes through the same normalisation as a stored value: " DESC " gives "desc",
    // while "Desc2" or an empty value gives "asc"; only the two constants can come back.
    return stored.trimmed().toLower() == QLatin1String(PrizeSortDesc) ? QString::fromLatin1(PrizeSortDesc)
                                                                      : QString::fromLatin1(PrizeSortAsc);
}

void ProvisionPrizeSort()
{
    // A text no file can hold as a value tells a missing key from an empty one.
    const QString missing = QStringLiteral("\n");
    // A line break cannot be stored as a value, so getting it back means the key is missing; an
    // existing empty value comes back as something else and is left alone.
    if (ReadIniString(IniSettings::MainSection(), QString::fromLatin1(KeyPrizeSort), missing, IniSettings::File()) ==
        missing)
        WriteIniString(IniSettings::MainSection(), QString::fromLatin1(KeyPrizeSort), QString::fromLatin1(PrizeSortAsc),
                       IniSettings::File());
}

qint64 GetPicSizeKB(const QString &fileName)
{
    // An empty fileName leaves only the folder's path, which the isFile check below turns into 0.
    const QString path = DataFolder::ProgramDir() + QString::fromUtf8(DataFolder::BackgroundPicDir) + fileName;
    // Only regular files: opening a pipe that happens to sit in the folder would block.
    if (!QFileInfo(path).isFile())
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const qint64 bytes = file.size();
    // Rounds up to whole kilobytes: 0 bytes give 0, 1 byte and 1024 bytes give 1, 1025 bytes give
    // 2. A file of 204801 bytes therefore already counts as 201.
    return (bytes + 1023) / 1024;
}

QString PicSizeText(qint64 kb)
{
    return QString::number(kb) + QStringLiteral(" KB");
}

int SelectIndexByText(const QStringList &items, const QString &text, int current)
{
    int selected = current;
    // The loop does not stop at a match, so the last equal entry wins: {"a","b","a"} with "a"
    // gives 2. When nothing matches, current is kept.
    for (int i = 0; i < items.size(); ++i) {
        if (items[i] == text)
            selected = i;
    }
    return selected;
}

int FontEntryOfFamily(const QStringList &entries, const QString &family)
{
    const QString wanted = family.trimmed();
    if (wanted.isEmpty())
        return -1;
    for (int i = 0; i < entries.size(); ++i) {
        QString name = entries[i];
        // bracket > 0 leaves an entry that begins with " [" whole; "C059 [urw]" becomes "C059".
        if (const qsizetype bracket = name.lastIndexOf(QLatin1String(" [")); bracket > 0 && name.endsWith(']'))
            name.truncate(bracket);
        // Both the whole entry and the stripped name are tried, and the first entry that matches
        // either way is returned.
        if (entries[i].compare(wanted, Qt::CaseInsensitive) == 0 || name.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList FontSizeItems()
{
    QStringList sizes;
    for (int size = 15; size <= 120; ++size)
        sizes << QString::number(size);
    return sizes;
}

QList<TColorListEntry> ColorListEntries()
{
    // Plain colours first, then two party colours without a name, the desktop element colours and the
    // two special names: every name the settings store knows, each under a caption an operator reads.
    static const QList<TColorListEntry> entries = [] {
        // Column 0 is the text the settings file holds and column 1 the caption; the two "$" rows
        // are colours kept in hexadecimal form.
        const char *const table[][2] = {
            {"clBlack", "黑色"},
            {"clMaroon", "栗色"},
            {"clGreen", "绿色"},
            {"clOlive", "橄榄色"},
            {"clNavy", "藏青色"},
            {"clPurple", "紫色"},
            {"clTeal", "蓝绿色"},
            {"clGray", "灰色"},
            {"clSilver", "银色"},
            {"clRed", "红色"},
            {"clLime", "亮绿色"},
            {"clYellow", "黄色"},
            {"clBlue", "蓝色"},
            {"clFuchsia", "品红色"},
            {"clAqua", "青色"},
            {"clWhite", "白色"},
            {"clMoneyGreen", "淡绿色"},
            {"clSkyBlue", "天蓝色"},
            {"clCream", "奶白色"},
            {"clMedGray", "中灰色"},
            {"$0000D7FF", "金色"},
            {"$0000A5FF", "橙色"},
            {"clScrollBar", "系统颜色：滚动条"},
            {"clBackground", "系统颜色：桌面背景"},
            {"clActiveCaption", "系统颜色：活动标题栏"},
            {"clInactiveCaption", "系统颜色：非活动标题栏"},
            {"clMenu", "系统颜色：菜单背景"},
            {"clWindow", "系统颜色：窗口背景"},
            {"clWindowFrame", "系统颜色：窗口边框"},
            {"clMenuText", "系统颜色：菜单文字"},
            {"clWindowText", "系统颜色：窗口文字"},
            {"clCaptionText", "系统颜色：标题栏文字"},
            {"clActiveBorder", "系统颜色：活动边框"},
            {"clInactiveBorder", "系统颜色：非活动边框"},
            {"clAppWorkSpace", "系统颜色：程序工作区"},
            {"clHighlight", "系统颜色：选中背景"},
            {"clHighlightText", "系统颜色：选中文字"},
            {"clBtnFace", "系统颜色：按钮表面"},
            {"clBtnShadow", "系统颜色：按钮阴影"},
            {"clGrayText", "系统颜色：不可用文字"},
            {"clBtnText", "系统颜色：按钮文字"},
            {"clInactiveCaptionText", "系统颜色：非活动标题文字"},
            {"clBtnHighlight", "系统颜色：按钮高光"},
            {"cl3DDkShadow", "系统颜色：立体深阴影"},
            {"cl3DLight", "系统颜色：立体亮面"},
            {"clInfoText", "系统颜色：提示文字"},
            {"clInfoBk", "系统颜色：提示背景"},
            {"clHotLight", "系统颜色：超链接"},
            {"clGradientActiveCaption", "系统颜色：活动标题栏渐变"},
            {"clGradientInactiveCaption", "系统颜色：非活动标题栏渐变"},
            {"clMenuHighlight", "系统颜色：菜单选中"},
            {"clMenuBar", "系统颜色：菜单栏"},
            {"clNone", "无颜色"},
            {"clDefault", "默认颜色"},
        };
        QList<TColorListEntry> list;
        for (const auto &row : table)
            list.append({QString::fromLatin1(row[0]), QString::fromUtf8(row[1])});
        return list;
    }();
    // The lambda runs only on the first call, because a function-local static is initialised once;
    // every later call returns that same list.
    return entries;
}

QString OtherColorCaption(TColor color)
{
    const auto value = uint32_t(color);
    // The stored form keeps red in the low byte. This swaps red and blue into #RRGGBB order and
    // drops the top byte: 0x00336699 gives 0x996633, shown as #996633.
    const uint32_t rgb = ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
    return QStringLiteral("自定义 #%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
}

QString SavedText(const QTime &time)
{
    return QStringLiteral("在 ") + time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" 保存成功！ ");
}

QString FailureText(const QString &typeName, const QString &message)
{
    return QStringLiteral("异常类名 Exception class：") + typeName + QChar('\r') +
           QStringLiteral("异常信息 Exception Information：") + message;
}

namespace {

QString Demangled(const std::type_info *type)
{
    // A null type reads as "unknown"; __cxa_current_exception_type returns null when no exception
    // is being handled.
    if (!type)
        return QStringLiteral("unknown");
    const char *mangled = type->name();
    int status = -1;
    // __cxa_demangle allocates the readable name with malloc; the unique_ptr hands it to std::free
    // on every return path.
    const std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                            std::free);
    // Status 0 means demangling succeeded; otherwise the raw mangled name is shown, so the box is
    // never left without a name.
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
}

} // namespace

QString ExceptionTypeName(const std::exception &e)
{
    return Demangled(&typeid(e));
}

QString CurrentExceptionTypeName()
{
    return Demangled(abi::__cxa_current_exception_type());
}

QString WriteFailedText(const QString &path)
{
    return QStringLiteral("无法写入设置文件 %1，本次修改没有保存，抽奖界面保持不变。")
        .arg(QDir::toNativeSeparators(path));
}

QString DigitsOnly(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        // Only ASCII 0 to 9 pass: "1a2" gives "12", and full-width digits are dropped.
        if (c >= QChar('0') && c <= QChar('9'))
            digits += c;
    }
    return digits;
}

int DrawScreenIndex(const QStringList &screens, int primary, const QString &chosen, const QString &last)
{
    if (screens.isEmpty())
        return -1;
    // The chosen name is tried before the last one, and both must match exactly; an empty name is
    // skipped, so it can never match a screen whose name is empty.
    for (const QString &wanted : {chosen, last}) {
        if (const qsizetype at = wanted.isEmpty() ? -1 : screens.indexOf(wanted); at >= 0)
            return int(at);
    }
    // When neither name is present, the first screen that is not the primary one is used: screens
    // {A, B} with primary 0 give 1.
    for (int i = 0; i < screens.size(); ++i) {
        if (i != primary)
            return i;
    }
    // Reached only when there is a single screen and it is the primary one, so this gives 0.
    return std::clamp(primary, 0, int(screens.size()) - 1);
}

int OperatorScreenIndex(int screenCount, int primary, int drawScreen)
{
    if (screenCount < 2)
        return -1;
    // The primary screen is preferred when it is a valid index and the draw screen is elsewhere.
    // With a count of 2, primary 0 and draw screen 0, this test fails and the loop gives 1.
    if (primary >= 0 && primary < screenCount && primary != drawScreen)
        return primary;
    for (int i = 0; i < screenCount; ++i) {
        if (i != drawScreen)
            return i;
    }
    return -1;
}
