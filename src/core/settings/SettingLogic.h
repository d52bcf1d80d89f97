#pragma once
// What the display settings decide without a window: the twenty keys read with the draw screen's or the
// dialog's defaults, the picture size check, the lists the dialog offers and the texts it shows.

#include "core/common/Convert.h"
#include "core/settings/IniHelper.h"
#include "core/settings/SettingKeys.h"

#include <QString>
#include <QStringList>
#include <QTime>

#include <cstdint>
#include <exception>
#include <iterator>

// A display key's stored text, or the draw screen's default while it is missing.
QString ReadScreenSetting(TDisplayKeyId id);
// The same as an integer (the default too, for a text that is no integer).
int ReadScreenNumber(TDisplayKeyId id);
// A display key's stored text, or the settings dialog's default while it is missing.
QString ReadDialogSetting(TDisplayKeyId id);

// The drawing order as stored ("asc" or "desc", blanks and letter case aside), or "desc" for the prize
// window and "asc" for the draw while the key is missing; any other text counts as "asc". Never anything
// else, so a stored text never enters a statement.
QString ReadPrizeSort(const char *missingDefault);
// Writes PrizeSort=asc when the settings file has no such key (a new program folder).
void ProvisionPrizeSort();

// Background pictures above this many kilobytes are refused: they cost the draw screen too much memory.
inline constexpr qint64 MaxBackgroundKB = 200;
inline const QString BackgroundTooLargeText = QStringLiteral("背景图片不能大于 200 KB！");

// The size of Data/背景图片/<fileName> in kilobytes of 1024 bytes, rounded up; 0 when it cannot be
// opened as a file (missing, a folder, an empty name).
qint64 GetPicSizeKB(const QString &fileName);
// "<kb> KB", as the size label shows it.
QString PicSizeText(qint64 kb);

// The index to select for a text: the last entry equal to it (letter case counts), else `current`.
int SelectIndexByText(const QStringList &items, const QString &text, int current);

// The entry of a font list that stands for a family: the entry itself, or the family listed with its
// foundry ("C059 [urw]" for "C059"), letter case aside; -1 when none does.
int FontEntryOfFamily(const QStringList &entries, const QString &family);

// The entries of the three size lists: 15 to 120.
QStringList FontSizeItems();

// An entry of the colour lists: the text the settings file holds for it (a colour name, or the "$"
// form of a colour without one) and the caption the list shows.
struct TColorListEntry {
    QString Text;
    QString Caption;
};
// The colour lists' entries in their order: plain colours, then the desktop element colours and the
// two special names; every name the settings store knows is among them.
QList<TColorListEntry> ColorListEntries();
// The caption of a colour the lists do not offer: "自定义 #RRGGBB".
QString OtherColorCaption(TColor color);

// "在 HH:mm:ss 保存成功！ ", blanks exactly so.
QString SavedText(const QTime &time);

// The error box of a failure while saving or applying: type name and message on two lines (lone CR).
QString FailureText(const QString &typeName, const QString &message);
// The name of an exception's type as the program spells it ("std::runtime_error", "EConvertError").
QString ExceptionTypeName(const std::exception &e);
// The same for the exception being handled; only inside a catch block.
QString CurrentExceptionTypeName();

// The error box when the settings file refused a write; names the file.
QString WriteFailedText(const QString &path);
// The error box for a value the settings file cannot hold (a NUL, a broken character); names the value.
QString UnstorableValueText(const QString &value);
// A title as one line: every line break (a pasted or typed one) becomes a blank; trimmed as before.
QString OneLineTitle(const QString &edited);

// The characters of a text that a margin edit takes: the digits 0 to 9.
QString DigitsOnly(const QString &text);

// The screen the draw screen goes full screen on, as an index into `screens` (by name): the chosen one
// while it is there; otherwise ("自动", or the chosen one unplugged) the one it was last on, else one
// that is not the primary screen, else the primary one. -1 without screens.
int DrawScreenIndex(const QStringList &screens, int primary, const QString &chosen, const QString &last);
// The screen the other windows open on: one the draw screen is not on, the primary one first; -1 when
// the draw screen has the only screen.
int OperatorScreenIndex(int screenCount, int primary, int drawScreen);
