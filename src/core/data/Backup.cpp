#include "core/data/Backup.h"

#include "core/data/DrawRecord.h"
#include "core/data/LuckyHelper.h"
#include "core/data/SqliteEngine.h"
#include "core/data/SqliteHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-dd_HHmmss-zzz");

QString BackupFolder()
{
    return DataFolder::ProgramDir() + QString::fromUtf8(DataFolder::BackupDir);
}

// The copies of the folder by file name, oldest first (the name's time sorts as text).
QStringList BackupNames()
{
    QStringList names;
    const QDir dir(BackupFolder());
    for (const QString &name : dir.entryList({QStringLiteral("Data_*.dll")}, QDir::Files, QDir::Name)) {
        if (BackupTime(name).isValid())
            names << name;
    }
    return names;
}

void RemoveOldBackups()
{
    const QStringList names = BackupNames();
    for (qsizetype i = 0; i + KeptBackups < names.size(); ++i)
        QFile::remove(BackupFolder() + names[i]);
}

QString TakeBackup(QString *path, bool removeOld)
{
    const QString folder = BackupFolder();
    if (!QDir().mkpath(folder))
        return QStringLiteral("无法创建文件夹 %1，没有备份数据库。").arg(folder);
    QDateTime time = QDateTime::currentDateTime();
    QString target;
    for (;; time = time.addMSecs(1)) {
        target = folder + QStringLiteral("Data_") + time.toString(TimeFormat) + QStringLiteral(".dll");
        if (!QFileInfo::exists(target))
            break;
    }
    const QString side = target + QStringLiteral(".part");
    QFile::remove(side);
    const QString error = CopyDatabaseTo(side);
    if (!error.isEmpty() || !QFile::rename(side, target)) {
        QFile::remove(side);
        return QStringLiteral("无法备份数据库到 %1：\r%2").arg(target, error);
    }
    if (removeOld)
        RemoveOldBackups();
    if (path)
        *path = target;
    return QString();
}

// What a copy holds, read with the program's key; copies never change, so each is read once.
TBackupInfo ReadInfo(const QString &path)
{
    static QHash<QString, TBackupInfo> known;
    const QFileInfo file(path);
    const QString key =
        path + '|' + QString::number(file.size()) + '|' + QString::number(file.lastModified().toMSecsSinceEpoch());
    if (const auto it = known.constFind(key); it != known.constEnd())
        return *it;
    TBackupInfo info;
    info.path = path;
    info.time = BackupTime(file.fileName());
    try {
        sqlite3 *db = OpenKeyed(path);
        sqlite3_stmt *stmt = nullptr;
        const QByteArray counts = ("select (select count(*) from tb_Name), (select count(*) from tb_Prize),"
                                   " (select count(*) from tb_Name where" +
                                   WinnerCondition() + ")")
                                      .toUtf8();
        if (sqlite3_prepare_v2(db, counts.constData(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            info.names = sqlite3_column_int(stmt, 0);
            info.prizes = sqlite3_column_int(stmt, 1);
            info.winners = sqlite3_column_int(stmt, 2);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    } catch (const ESQLiteException &) {
        return info; // unreadable: listed without counts, and not remembered
    }
    if (info.names >= 0)
        known.insert(key, info);
    return info;
}

} // namespace

QDateTime BackupTime(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^Data_(\\d{4}-\\d{2}-\\d{2}_\\d{6}-\\d{3})\\.dll$"));
    const QRegularExpressionMatch m = pattern.match(fileName);
    if (!m.hasMatch())
        return {};
    return QDateTime::fromString(m.captured(1), TimeFormat);
}

QString BackupDatabase(QString *path)
{
    return TakeBackup(path, true);
}

std::vector<TBackupInfo> ListBackups()
{
    std::vector<TBackupInfo> list;
    const QStringList names = BackupNames();
    for (auto it = names.crbegin(); it != names.crend(); ++it)
        list.push_back(ReadInfo(BackupFolder() + *it));
    return list;
}

QString RestoreBackup(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return QStringLiteral("备份文件 %1 不存在。").arg(path);
    if (BatchOpen())
        return QStringLiteral("正在导入名单或生成号码，请等它结束后再恢复备份。");
    std::vector<TDrawRecordRow> record;
    try {
        record = QueryDrawRecord();
    } catch (const ESQLiteException &) {
        // No record to keep.
    }
    // The state before the restore is a copy like any other; the old copies are thinned out only after
    // the restore, so the copy being restored is never the one removed.
    if (const QString error = TakeBackup(nullptr, false); !error.isEmpty())
        return QStringLiteral("恢复前没能备份现在的数据，没有恢复：\r") + error;
    if (const QString error = CopyDatabaseFrom(path); !error.isEmpty())
        return QStringLiteral("无法恢复备份 %1：\r%2").arg(path, error);
    EnsureOwnTables(GetFullPath(QString::fromUtf8(DataFolder::DatabaseFile)));
    RemoveOldBackups();
    // The record of the evening goes on: it keeps its entries and says what was restored.
    PutBackDrawRecord(record);
    AppendDrawRecord(RecordKind::RestoreBackup, QString(), -1, -1,
                     QStringLiteral("备份时间 ") +
                         BackupTime(QFileInfo(path).fileName()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return QString();
}
