#pragma once
// Copies of the database in Data/备份/, taken before every clearing, and putting one of them back.
// A copy is made with the engine's online backup, so it is whole even while the program holds the
// database open (an import running, say); the newest copies are kept, older ones removed.

#include <QDateTime>
#include <QString>

#include <vector>

inline constexpr int KeptBackups = 20;

// One copy in Data/备份/ with what it holds; the counts are -1 when the copy could not be read, and
// `problem` then says why.
struct TBackupInfo {
    QString path;
    QDateTime time;
    int names = -1;
    int prizes = -1;
    int winners = -1;
    QString problem;
};

// Copies Data/Data.dll into Data/备份/ under a name with the time in it (made in a side file and renamed
// into place, so a crash never leaves half a copy among them), then removes all but the newest
// KeptBackups. Returns an empty text and the copy's path in `path`, or a message for the operator; a copy
// that failed leaves no file behind.
QString BackupDatabase(QString *path = nullptr);

// Why a copy cannot be put back (it does not open with the program's key, lacks the program's tables or
// view, or is damaged); an empty text when it can.
QString BackupProblem(const QString &path);

// The copies in Data/备份/, newest first.
std::vector<TBackupInfo> ListBackups();

// Puts the copy at `path` back in place of the database's content; the state before is copied first.
// The record of the evening is not taken back: it keeps every entry and gains one for the restore.
// All or nothing: the copy and the record are joined in a side file first, which then replaces the
// content in one transaction, so a crash leaves either the state before with its record or the copy's
// data with the whole record. A copy BackupProblem refuses is never put back.
// Returns an empty text, or a message for the operator; the database is unchanged then.
QString RestoreBackup(const QString &path);

// The time in a copy's file name; an invalid time for a name not made by BackupDatabase.
QDateTime BackupTime(const QString &fileName);
