// The schema of Data/Data.dll: made once when the file is missing, never changed by the operations.

#include "core/data/SqliteEngine.h"
#include "core/data/SqliteHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// Declared types matter: the result table types INTEGER columns as integers and TEXT as text.
// AUTOINCREMENT keeps ids from being reused, so winners left with a deleted prize's id never
// become winners of a later prize.
constexpr char SchemaSql[] = R"sql(
CREATE TABLE tb_Prize (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Title TEXT,
  AllNum INTEGER,
  PerNum INTEGER,
  PrizeTitle TEXT,
  PicName TEXT,
  Sort INTEGER
);
CREATE TABLE tb_Name (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Title TEXT,
  PicName TEXT DEFAULT '',
  PrizeID INTEGER DEFAULT NULL
);
CREATE VIEW vb_Prize_HadNum AS
  SELECT p.id AS id, p.Title AS Title, p.AllNum AS AllNum, p.PerNum AS PerNum,
         p.PrizeTitle AS PrizeTitle, p.PicName AS PicName, p.Sort AS Sort,
         (SELECT count(*) FROM tb_Name n WHERE n.PrizeID = p.id) AS HadNum
  FROM tb_Prize p;
)sql";

// The duplicate check, recording a winner by its text, and the view's count. Without them a list of
// 100,000 participants makes each of these a full scan.
constexpr char IndexSql[] = R"sql(
CREATE INDEX IF NOT EXISTS ix_Name_LowerTitle ON tb_Name(lower(Title));
CREATE INDEX IF NOT EXISTS ix_Name_Title ON tb_Name(Title);
CREATE INDEX IF NOT EXISTS ix_Name_PrizeID ON tb_Name(PrizeID);
)sql";

void Exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        RaiseEngineError(db, QStringLiteral("Error executing SQL statement"), QString::fromUtf8(sql).trimmed());
}

} // namespace

QString CreateDatabase(const QString &fullPath)
{
    const QString side = fullPath + QStringLiteral(".new");
    QFile::remove(side);
    QFile::remove(side + QStringLiteral("-journal"));
    try {
        sqlite3 *db = OpenKeyed(side);
        try {
            Exec(db, "BEGIN");
            Exec(db, SchemaSql);
            Exec(db, IndexSql);
            Exec(db, "COMMIT");
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
        sqlite3_close(db);
    } catch (const ESQLiteException &e) {
        QFile::remove(side);
        return QStringLiteral("无法创建数据库 %1：\r%2").arg(fullPath, e.Message());
    }
    if (std::rename(QFile::encodeName(side).constData(), QFile::encodeName(fullPath).constData()) != 0) {
        QFile::remove(side);
        return QStringLiteral("无法创建数据库 %1。").arg(fullPath);
    }
    return QString();
}

QString EnsureIndexes(const QString &fullPath)
{
    try {
        Exec(KeptConnection(fullPath), IndexSql);
    } catch (const ESQLiteException &e) {
        return QStringLiteral("数据库 %1 无法使用：\r%2").arg(fullPath, e.Message());
    }
    return QString();
}

QString ProvisionDataFolder()
{
    const QString root = DataFolder::ProgramDir();
    for (const char *dir : {DataFolder::PrizePicDir, DataFolder::BackgroundPicDir, DataFolder::MusicDir}) {
        if (!QDir().mkpath(root + QString::fromUtf8(dir)))
            return QStringLiteral("无法创建文件夹 %1").arg(root + QString::fromUtf8(dir));
    }
    const QString dbPath = GetFullPath(QString::fromUtf8(DataFolder::DatabaseFile));
    if (!QFileInfo::exists(dbPath))
        return CreateDatabase(dbPath);
    return EnsureIndexes(dbPath);
}
