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

// A side file and the journal the engine may have left beside it (a disk that filled while it was written).
void RemoveSideFile(const QString &side)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(side + QString::fromLatin1(suffix));
}

// Side files left by a copy or a restore that was killed half-way; only our own names are touched.
void RemoveStaleSideFiles()
{
    const QDir dir(BackupFolder());
    for (const QString &name :
         dir.entryList({QStringLiteral("Data_*.part"), QStringLiteral("Data_*.part-*")}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
}

QString TakeBackup(QString *path, bool removeOld)
{
    const QString folder = BackupFolder();
    if (!QDir().mkpath(folder))
        return QStringLiteral("无法创建文件夹 %1，没有备份数据库。").arg(folder);
    RemoveStaleSideFiles();
    QDateTime time = QDateTime::currentDateTime();
    QString target;
    for (;; time = time.addMSecs(1)) {
        target = folder + QStringLiteral("Data_") + time.toString(TimeFormat) + QStringLiteral(".dll");
        if (!QFileInfo::exists(target))
            break;
    }
    const QString side = target + QStringLiteral(".part");
    RemoveSideFile(side);
    const QString error = CopyDatabaseTo(side);
    if (!error.isEmpty() || !QFile::rename(side, target)) {
        RemoveSideFile(side);
        return QStringLiteral("无法备份数据库到 %1：\r%2").arg(target, error);
    }
    if (removeOld)
        RemoveOldBackups();
    if (path)
        *path = target;
    return QString();
}

void Run(sqlite3 *db, const QString &sql)
{
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        RaiseEngineError(db, QStringLiteral("Error executing SQL statement"), sql);
}

// The first column of the first row as text; empty when there is no row. Raises on failure.
QString FirstValue(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        RaiseEngineError(db, QStringLiteral("Could not prepare SQL statement"), sql);
    }
    const int rc = sqlite3_step(stmt);
    QString value;
    if (rc == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        RaiseEngineError(db, QStringLiteral("Could not retrieve data"), sql);
    return value;
}

// Why the open copy cannot be used as the program's database; empty when it can.
QString Examine(sqlite3 *db)
{
    try {
        FirstValue(db, QStringLiteral("select count(*) from sqlite_master"));
    } catch (const ESQLiteException &e) {
        return QStringLiteral("它不能用本程序的密钥打开（不是本程序的数据库，或已损坏）：\r") + e.Message();
    }
    try {
        const struct {
            const char *name, *type, *columns;
        } needed[] = {
            {"tb_Name", "table", "id, Title, PicName, PrizeID"},
            {"tb_Prize", "table", "id, Title, AllNum, PerNum, PrizeTitle, PicName, Sort"},
            {"vb_Prize_HadNum", "view", "id, Title, AllNum, PerNum, PrizeTitle, PicName, Sort, HadNum"},
        };
        QStringList missing;
        for (const auto &n : needed) {
            if (FirstValue(db, QStringLiteral("select count(*) from sqlite_master where type = '%1' and lower(name) = "
                                              "lower('%2')")
                                   .arg(QString::fromLatin1(n.type), QString::fromLatin1(n.name))) ==
                QStringLiteral("0"))
                missing << QString::fromLatin1(n.name);
        }
        if (!missing.isEmpty())
            return QStringLiteral("其中没有本程序的 %1。").arg(missing.join(QStringLiteral("、")));
        for (const auto &n : needed) {
            try {
                FirstValue(db, QStringLiteral("select %1 from %2 limit 0")
                                   .arg(QString::fromLatin1(n.columns), QString::fromLatin1(n.name)));
            } catch (const ESQLiteException &e) {
                return QStringLiteral("其中的 %1 不是本程序的格式：\r%2").arg(QString::fromLatin1(n.name), e.Message());
            }
        }
        if (const QString check = FirstValue(db, QStringLiteral("pragma quick_check")); check != QStringLiteral("ok"))
            return QStringLiteral("文件已损坏：") + check;
    } catch (const ESQLiteException &e) {
        return QStringLiteral("文件已损坏：\r") + e.Message();
    }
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
    if (!file.isFile()) {
        info.problem = QStringLiteral("文件不存在。");
        return info;
    }
    if (file.size() == 0) {
        info.problem = QStringLiteral("文件是空的。");
        return info;
    }
    try {
        sqlite3 *db = OpenKeyed(path, true);
        info.problem = Examine(db);
        sqlite3_stmt *stmt = nullptr;
        const QByteArray counts = ("select (select count(*) from tb_Name), (select count(*) from tb_Prize),"
                                   " (select count(*) from tb_Name where" +
                                   WinnerCondition() + ")")
                                      .toUtf8();
        if (info.problem.isEmpty() && sqlite3_prepare_v2(db, counts.constData(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            info.names = sqlite3_column_int(stmt, 0);
            info.prizes = sqlite3_column_int(stmt, 1);
            info.winners = sqlite3_column_int(stmt, 2);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    } catch (const ESQLiteException &e) {
        info.problem = e.Message();
    }
    if (info.names < 0) {
        if (info.problem.isEmpty())
            info.problem = QStringLiteral("无法读取其中的人数。");
        return info; // unreadable: listed without counts, and not remembered
    }
    known.insert(key, info);
    return info;
}

// Joins the copy at `copyPath` and the record of the evening (with `line` added) in a new file at `side`:
// what the database is to become, whole, before anything of the database is touched.
QString JoinRecord(const QString &copyPath, const QString &side, const QString &line)
{
    // The copy is a whole file the program made and nobody writes (checked with the key just before): its
    // bytes are the database, so a plain file copy does, many times faster than the engine's page by page.
    if (!QFile::copy(copyPath, side))
        return QStringLiteral("无法复制到 %1").arg(side);
    sqlite3 *to = nullptr;
    try {
        to = OpenKeyed(side);
        MakeOwnTables(to);
        AttachKeyed(to, GetFullPath(QString::fromUtf8(DataFolder::DatabaseFile)), QStringLiteral("evening"));
        const bool hasRecord =
            FirstValue(to, QStringLiteral("select count(*) from evening.sqlite_master where "
                                          "type = 'table' and lower(name) = 'tb_drawrecord'")) != QStringLiteral("0");
        Run(to, QStringLiteral("begin"));
        Run(to, QStringLiteral("delete from main.tb_DrawRecord"));
        Run(to, QStringLiteral("delete from main.tb_DrawPool"));
        if (hasRecord) {
            // With the pools its stops drew from, so every stop of the evening can still be proven.
            const QString columns = QString::fromLatin1(DrawRecordColumns);
            Run(to,
                QStringLiteral("insert into main.tb_DrawRecord(%1) select %1 from evening.tb_DrawRecord").arg(columns));
            Run(to, QStringLiteral("insert into main.tb_DrawPool(PoolHash, Pool, BaseHash, Removed) "
                                   "select PoolHash, Pool, BaseHash, Removed from evening.tb_DrawPool"));
        }
        Run(to, DrawRecordInsertSql(RecordKind::RestoreBackup, QString(), -1, -1, line));
        Run(to, QStringLiteral("commit"));
        if (sqlite3_close(to) != SQLITE_OK)
            return QString::fromUtf8(sqlite3_errmsg(to));
        return QString();
    } catch (const ESQLiteException &e) {
        sqlite3_close(to);
        return e.Message();
    }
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

QString BackupProblem(const QString &path)
{
    return ReadInfo(path).problem;
}

QString RestoreBackup(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return QStringLiteral("备份文件 %1 不存在。").arg(path);
    if (BatchOpen())
        return QStringLiteral("正在导入名单或生成号码，请等它结束后再恢复备份。");
    if (const QString problem = BackupProblem(path); !problem.isEmpty())
        return QStringLiteral("备份 %1 无法读取，没有恢复：\r%2").arg(path, problem);
    // The state before the restore is a copy like any other; the old copies are thinned out only after
    // the restore, so the copy being restored is never the one removed.
    if (const QString error = TakeBackup(nullptr, false); !error.isEmpty())
        return QStringLiteral("恢复前没能备份现在的数据，没有恢复：\r") + error;
    // The record of the evening goes on: it keeps its entries and says what was restored.
    const QString side = BackupFolder() + QStringLiteral("Data_restore.part");
    RemoveSideFile(side);
    QString error =
        JoinRecord(path, side,
                   QStringLiteral("备份时间 ") +
                       BackupTime(QFileInfo(path).fileName()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (error.isEmpty())
        error = CopyDatabaseFrom(side);
    RemoveSideFile(side);
    if (!error.isEmpty())
        return QStringLiteral("无法恢复备份 %1：\r%2").arg(path, error);
    RemoveOldBackups();
    return QString();
}
