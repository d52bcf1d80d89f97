#pragma once
// Where the program keeps everything: the Data folder beside the executable.
// Every relative name of the program lives here.

#include <QString>

namespace DataFolder {

inline constexpr const char *DatabaseFile = "Data/Data.dll";
inline constexpr const char *ConfigFile = "Data/Config.ini";
inline constexpr const char *PrizePicDir = "Data/奖品图片/";
inline constexpr const char *BackgroundPicDir = "Data/背景图片/";
inline constexpr const char *MusicDir = "Data/抽奖音乐/";
inline constexpr const char *IconFile = "luckydraw.png"; // the program icon, beside the executable

// The executable's folder with a trailing '/'.
QString ProgramDir();

// Tests point the program at a folder of their own; an empty text restores the executable's folder.
void SetProgramDir(const QString &dir);

// Maps a relative name written with '\' to the platform's separator.
QString NormalizeRelative(const QString &relativeName);

} // namespace DataFolder
