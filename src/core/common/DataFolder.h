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
inline constexpr const char *BackupDir = "Data/备份/";   // made at the first backup, before a clearing
inline constexpr const char *IconFile = "luckydraw.png"; // the program icon, beside the executable

// The executable's folder with a trailing '/'.
QString ProgramDir();

// Tests point the program at a folder of their own; an empty text restores the executable's folder.
void SetProgramDir(const QString &dir);

// Empty when the program can use its folder; otherwise the message that names it: a folder whose name
// is no UTF-8 cannot be reached through the program's texts, and using it would make a second, empty
// Data/ beside it.
QString ProgramDirProblem();
// The same for any folder, as the file system's bytes.
QString FolderProblem(const QByteArray &folderBytes);

// Empty when the program can write where it keeps its data (Data/ and the database in it, or the
// program folder while Data/ is not there yet); otherwise the message for the operator, told at start, before
// the draw: in a read-only folder no winner could be saved.
QString WriteProblem();

// Maps a relative name written with '\' to the platform's separator.
QString NormalizeRelative(const QString &relativeName);

} // namespace DataFolder
