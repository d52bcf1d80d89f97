#include "core/settings/SettingLogic.h"

#include "core/common/DataFolder.h"
#include "core/settings/IniHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

QString ReadScreenSetting(TDisplayKeyId id)
{
    const TDisplayKey &k = DisplayKey(id);
    return ReadIniString(IniSettings::MainSection(), QString::fromLatin1(k.key), QString::fromUtf8(k.screenDefault),
                         IniSettings::File());
}

int ReadScreenNumber(TDisplayKeyId id)
{
    const TDisplayKey &k = DisplayKey(id);
    return ReadIniInteger(IniSettings::MainSection(), QString::fromLatin1(k.key), std::atoi(k.screenDefault),
                          IniSettings::File());
}

QString ReadDialogSetting(TDisplayKeyId id)
{
    const TDisplayKey &k = DisplayKey(id);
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
    return stored.trimmed().toLower() == QLatin1String(PrizeSortDesc) ? QString::fromLatin1(PrizeSortDesc)
                                                                      : QString::fromLatin1(PrizeSortAsc);
}

void ProvisionPrizeSort()
{
    // A text no file can hold as a value tells a missing key from an empty one.
    const QString missing = QStringLiteral("\n");
    if (ReadIniString(IniSettings::MainSection(), QString::fromLatin1(KeyPrizeSort), missing, IniSettings::File()) ==
        missing)
        WriteIniString(IniSettings::MainSection(), QString::fromLatin1(KeyPrizeSort), QString::fromLatin1(PrizeSortAsc),
                       IniSettings::File());
}

qint64 GetPicSizeKB(const QString &fileName)
{
    const QString path = DataFolder::ProgramDir() + QString::fromUtf8(DataFolder::BackgroundPicDir) + fileName;
    // Only regular files: opening a pipe that happens to sit in the folder would block.
    if (!QFileInfo(path).isFile())
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const qint64 bytes = file.size();
    return (bytes + 1023) / 1024;
}

QString PicSizeText(qint64 kb)
{
    return QString::number(kb) + QStringLiteral(" KB");
}

int SelectIndexByText(const QStringList &items, const QString &text, int current)
{
    int selected = current;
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
        if (const qsizetype bracket = name.lastIndexOf(QLatin1String(" [")); bracket > 0 && name.endsWith(']'))
            name.truncate(bracket);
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

QStringList ColorListNames()
{
    return {
        QStringLiteral("clBlack"),
        QStringLiteral("clMaroon"),
        QStringLiteral("clGreen"),
        QStringLiteral("clOlive"),
        QStringLiteral("clNavy"),
        QStringLiteral("clPurple"),
        QStringLiteral("clTeal"),
        QStringLiteral("clGray"),
        QStringLiteral("clSilver"),
        QStringLiteral("clRed"),
        QStringLiteral("clLime"),
        QStringLiteral("clYellow"),
        QStringLiteral("clBlue"),
        QStringLiteral("clFuchsia"),
        QStringLiteral("clAqua"),
        QStringLiteral("clWhite"),
        QStringLiteral("clMoneyGreen"),
        QStringLiteral("clSkyBlue"),
        QStringLiteral("clCream"),
        QStringLiteral("clMedGray"),
        QStringLiteral("clScrollBar"),
        QStringLiteral("clBackground"),
        QStringLiteral("clActiveCaption"),
        QStringLiteral("clInactiveCaption"),
        QStringLiteral("clMenu"),
        QStringLiteral("clWindow"),
        QStringLiteral("clWindowFrame"),
        QStringLiteral("clMenuText"),
        QStringLiteral("clWindowText"),
        QStringLiteral("clCaptionText"),
        QStringLiteral("clActiveBorder"),
        QStringLiteral("clInactiveBorder"),
        QStringLiteral("clAppWorkSpace"),
        QStringLiteral("clHighlight"),
        QStringLiteral("clHighlightText"),
        QStringLiteral("clBtnFace"),
        QStringLiteral("clBtnShadow"),
        QStringLiteral("clGrayText"),
        QStringLiteral("clBtnText"),
        QStringLiteral("clInactiveCaptionText"),
        QStringLiteral("clBtnHighlight"),
        QStringLiteral("cl3DDkShadow"),
        QStringLiteral("cl3DLight"),
        QStringLiteral("clInfoText"),
        QStringLiteral("clInfoBk"),
        QStringLiteral("clHotLight"),
        QStringLiteral("clGradientActiveCaption"),
        QStringLiteral("clGradientInactiveCaption"),
        QStringLiteral("clMenuHighlight"),
        QStringLiteral("clMenuBar"),
        QStringLiteral("clNone"),
        QStringLiteral("clDefault"),
    };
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
    if (!type)
        return QStringLiteral("unknown");
    const char *mangled = type->name();
    int status = -1;
    const std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                            std::free);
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
        if (c >= QChar('0') && c <= QChar('9'))
            digits += c;
    }
    return digits;
}
