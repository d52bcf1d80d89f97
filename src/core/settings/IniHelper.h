#pragma once
// The settings file Data/Config.ini: five operations that each open the file, handle one key and close
// it again. Readers fall back to a value and writers report false; nothing here ever raises.
//
// Format: section and key names compared ignoring ASCII case; a value is the text after the first "=",
// trimmed of blanks, with one pair of matching enclosing quotes removed, at most 2047 characters.
// A write replaces the key where it stands, adds a missing key at the end of its section and a missing
// section at the end of the file, and creates the file when its folder exists; every other line stays
// as it is. The file is written as UTF-8 and replaced atomically (side file, then rename); older files
// with a byte-order mark, in UTF-16 or in the Chinese ANSI code page (GB18030) are read too.

#include "core/common/DataFolder.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// What every caller passes: the one section of the program's settings file.
namespace IniSettings {
inline constexpr const char *Section = "Main";
inline QString MainSection()
{
    return QString::fromLatin1(Section);
}
inline QString File()
{
    return QString::fromUtf8(DataFolder::ConfigFile);
}
} // namespace IniSettings

// FileName "Data/Config.ini" (or "Data\Config.ini") is taken below the program folder; any other name as is.
QString ReadIniString(const QString &section, const QString &key, const QString &def, const QString &fileName);
int32_t ReadIniInteger(const QString &section, const QString &key, int32_t def, const QString &fileName);
bool ReadIniBool(const QString &section, const QString &key, bool def, const QString &fileName);
bool WriteIniString(const QString &section, const QString &key, const QString &value, const QString &fileName);
bool WriteIniBool(const QString &section, const QString &key, bool value, const QString &fileName);

// Several keys of one section in one atomic rewrite of the file: all of them or, on failure, none.
// A window that saves many keys at once pays one file flush instead of one per key.
using TIniValues = std::vector<std::pair<QString, QString>>;
bool WriteIniStrings(const QString &section, const TIniValues &values, const QString &fileName);
// Whether the file can hold a value at all: no line break, NUL or broken UTF-16 character.
bool IniCanHold(const QString &value);

// --- Colour text form ----------------------------------------------------------------------------

// A colour as the settings keep it: 0x00BBGGRR for a plain colour; 0xFF0000nn for the desktop element nn;
// clNone 0x1FFFFFFF and clDefault 0x20000000.
using TColor = int32_t;

// The colour's name when it has one, otherwise "$" and eight upper-case hexadecimal digits.
QString ColorToString(TColor color);
// A name (ASCII case ignored), or an integer in decimal or after "$"/"0x". Raises EConvertError otherwise.
TColor StringToColor(const QString &text);
