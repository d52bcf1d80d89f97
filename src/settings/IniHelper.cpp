/*
 * Holds the settings readers and writers, which take a section, a key and a file, plus the color
 * text conversions; each reader hands back the default its caller passed.
 */
#include "settings/IniHelper.h"
// Not written yet: every reader gives its default and every writer fails.
QString ReadIniString(const QString &, const QString &, const QString &def, const QString &) { return def; }
int32_t ReadIniInteger(const QString &, const QString &, int32_t def, const QString &) { return def; }
bool ReadIniBool(const QString &, const QString &, bool def, const QString &) { return def; }
bool WriteIniString(const QString &, const QString &, const QString &, const QString &) { return false; }
bool WriteIniBool(const QString &, const QString &, bool, const QString &) { return false; }
// A color maps to an empty text, and any text maps back to color 0.
QString ColorToString(TColor) { return {}; }
TColor StringToColor(const QString &) { return 0; }
