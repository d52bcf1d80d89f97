// The schema of Data/Data.dll: made once when the file is missing, never changed by the operations.

#include "core/data/SqliteEngine.h"
#include "core/data/SqliteHelper.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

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

// Tables of the program's own beside the documented ones: participants marked absent (voided winners) and
// the record of the evening. An absent mark belongs to a person, and ids are given out again where the
// table has no AUTOINCREMENT (lists made by other programs): a deleted participant's mark goes with them,
// and marks left by an older copy of the program are dropped. The documented tables stay as they are, and an older copy
// of the program simply never looks at these.
constexpr char OwnTablesSql[] = R"sql(
CREATE TABLE IF NOT EXISTS tb_Absent (
  NameID INTEGER PRIMARY KEY,
  Time TEXT
);
CREATE TABLE IF NOT EXISTS tb_DrawRecord (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Time TEXT,
  Kind TEXT,
  PrizeTitle TEXT,
  DrawNo INTEGER,
  PoolSize INTEGER,
  Names TEXT,
  PrizeID INTEGER,
  EveningNo INTEGER,
  Commitment TEXT,
  PoolHash TEXT,
  Seed TEXT,
  Tick INTEGER,
  WinnerIds TEXT
);
CREATE TABLE IF NOT EXISTS tb_DrawPool (
  PoolHash TEXT,
  Pool TEXT,
  BaseHash TEXT,
  Removed TEXT
);
CREATE TRIGGER IF NOT EXISTS tr_Name_ForgetAbsent AFTER DELETE ON tb_Name
BEGIN
  DELETE FROM tb_Absent WHERE NameID = old.id;
END;
DELETE FROM tb_Absent WHERE NameID NOT IN (SELECT id FROM tb_Name);
-- Who signed in from a phone: one row per person, with the phone's token; it goes with the person.
CREATE TABLE IF NOT EXISTS tb_SignIn (
  NameID INTEGER PRIMARY KEY,
  Time TEXT,
  Device TEXT
);
CREATE INDEX IF NOT EXISTS ix_SignIn_Device ON tb_SignIn(Device);
CREATE TRIGGER IF NOT EXISTS tr_Name_ForgetSignIn AFTER DELETE ON tb_Name
BEGIN
  DELETE FROM tb_SignIn WHERE NameID = old.id;
END;
DELETE FROM tb_SignIn WHERE NameID NOT IN (SELECT id FROM tb_Name);
-- A participant's work number, group (department, table) and the mark that leaves them out of every draw.
-- A participant without a row has none of them. It goes with the person.
CREATE TABLE IF NOT EXISTS tb_NameInfo (
  NameID INTEGER PRIMARY KEY,
  WorkID TEXT NOT NULL DEFAULT '',
  GroupName TEXT NOT NULL DEFAULT '',
  LeftOut INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ix_NameInfo_WorkID ON tb_NameInfo(WorkID);
CREATE INDEX IF NOT EXISTS ix_NameInfo_Group ON tb_NameInfo(GroupName);
-- The few left out, found without visiting everybody: every draw asks whether anybody is.
CREATE INDEX IF NOT EXISTS ix_NameInfo_LeftOut ON tb_NameInfo(NameID) WHERE LeftOut <> 0;
CREATE TRIGGER IF NOT EXISTS tr_Name_ForgetInfo AFTER DELETE ON tb_Name
BEGIN
  DELETE FROM tb_NameInfo WHERE NameID = old.id;
END;
DELETE FROM tb_NameInfo WHERE NameID NOT IN (SELECT id FROM tb_Name);
-- Who may win a prize: Mode 0 everyone (as without a row), 1 only the groups listed, 2 everyone but them.
-- The groups are rows, so they reach a statement as values, never as text spliced in.
CREATE TABLE IF NOT EXISTS tb_PrizeRule (
  PrizeID INTEGER PRIMARY KEY,
  Mode INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS tb_PrizeRuleGroup (
  PrizeID INTEGER NOT NULL,
  GroupName TEXT NOT NULL,
  PRIMARY KEY (PrizeID, GroupName)
);
CREATE TRIGGER IF NOT EXISTS tr_Prize_ForgetRule AFTER DELETE ON tb_Prize
BEGIN
  DELETE FROM tb_PrizeRule WHERE PrizeID = old.id;
  DELETE FROM tb_PrizeRuleGroup WHERE PrizeID = old.id;
END;
DELETE FROM tb_PrizeRule WHERE PrizeID NOT IN (SELECT id FROM tb_Prize);
DELETE FROM tb_PrizeRuleGroup WHERE PrizeID NOT IN (SELECT id FROM tb_Prize);
)sql";

void Exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        RaiseEngineError(db, QStringLiteral("Error executing SQL statement"), QString::fromUtf8(sql).trimmed());
}

// The columns of the verifiable draws, added to a record made before them (CREATE TABLE IF NOT EXISTS
// leaves an existing table as it is).
constexpr const char *RecordProofColumns[][2] = {
    {"PrizeID", "INTEGER"}, {"EveningNo", "INTEGER"}, {"Commitment", "TEXT"}, {"PoolHash", "TEXT"},
    {"Seed", "TEXT"},       {"Tick", "INTEGER"},      {"WinnerIds", "TEXT"},
};

void AddRecordColumns(sqlite3 *db)
{
    QStringList present;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA table_info(tb_DrawRecord)", -1, &stmt, nullptr) != SQLITE_OK)
        RaiseEngineError(db, QStringLiteral("Error executing SQL statement"), QStringLiteral("PRAGMA table_info"));
    while (sqlite3_step(stmt) == SQLITE_ROW)
        present << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))).toLower();
    sqlite3_finalize(stmt);
    if (present.isEmpty())
        return; // no record at all: the tables are made with every column
    for (const auto &column : RecordProofColumns) {
        if (!present.contains(QString::fromLatin1(column[0]).toLower()))
            Exec(db, QStringLiteral("ALTER TABLE tb_DrawRecord ADD COLUMN %1 %2")
                         .arg(QString::fromLatin1(column[0]), QString::fromLatin1(column[1]))
                         .toUtf8()
                         .constData());
    }
}

} // namespace

namespace {

// A side file no other process uses: two first starts at the same instant each build their own.
QString SideFileName(const QString &fullPath)
{
    return QStringLiteral("%1.%2-%3.new")
        .arg(fullPath)
        .arg(::getpid())
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

enum class TPlaced { Placed, AlreadyThere, Failed };

// Moves the side file to the database's name unless a file of that name exists already, which is then
// kept: a database another start made a moment ago is never replaced.
TPlaced PlaceWithoutReplacing(const QString &side, const QString &fullPath)
{
    const QByteArray from = QFile::encodeName(side), to = QFile::encodeName(fullPath);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return TPlaced::Placed;
    if (errno == EEXIST)
        return TPlaced::AlreadyThere;
    // File systems without the no-replace rename (FAT on a memory stick, say): a hard link fails the
    // same way when the name is taken.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return TPlaced::Placed;
    }
    if (errno == EEXIST)
        return TPlaced::AlreadyThere;
    // Neither: the plain rename, after a last look.
    if (QFileInfo::exists(fullPath))
        return TPlaced::AlreadyThere;
    return std::rename(from.constData(), to.constData()) == 0 ? TPlaced::Placed : TPlaced::Failed;
}

// Moves a file aside under a name with the time in it; the file is never deleted, an operator may want it.
void MoveAside(const QString &path, const QString &why)
{
    if (!QFileInfo::exists(path))
        return;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QFile::rename(path, QStringLiteral("%1.%2-%3").arg(path, why, stamp));
}

} // namespace

QString CreateDatabase(const QString &fullPath)
{
    const QString side = SideFileName(fullPath);
    try {
        sqlite3 *db = OpenKeyed(side);
        try {
            Exec(db, "BEGIN");
            Exec(db, SchemaSql);
            Exec(db, IndexSql);
            Exec(db, OwnTablesSql);
            Exec(db, "COMMIT");
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
        sqlite3_close(db);
    } catch (const ESQLiteException &e) {
        QFile::remove(side);
        QFile::remove(side + QStringLiteral("-journal"));
        return QStringLiteral("无法创建数据库 %1：\r%2").arg(fullPath, e.Message());
    }
    // A journal left by a crash beside a database that is gone would be played back into the new file
    // and ruin it: it goes aside before the new file appears.
    if (!QFileInfo::exists(fullPath))
        MoveAside(fullPath + QStringLiteral("-journal"), QStringLiteral("stale"));
    const TPlaced placed = PlaceWithoutReplacing(side, fullPath);
    if (placed != TPlaced::Placed)
        QFile::remove(side);
    if (placed == TPlaced::Failed)
        return QStringLiteral("无法创建数据库 %1。").arg(fullPath);
    return QString(); // placed, or another start's database is there: that one is used
}

QString EnsureIndexes(const QString &fullPath)
{
    try {
        Exec(KeptConnection(fullPath), IndexSql);
    } catch (const ESQLiteException &e) {
        return QStringLiteral("数据库 %1 无法使用：\r%2").arg(fullPath, e.Message());
    }
    EnsureOwnTables(fullPath); // the record's proof columns came with the opening (MakeOwnTables)
    return QString();
}

void MakeOwnTables(sqlite3 *db)
{
    // Read first: a file that has them all is not written to at all, and an empty file (no database yet)
    // or a database of something else is not made into one of ours.
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db,
                           "select total(lower(name) = 'tb_name'),"
                           " total(lower(name) in ('tb_absent', 'tb_drawrecord', 'tb_drawpool', 'tb_signin',"
                           " 'tb_nameinfo', 'tb_prizerule', 'tb_prizerulegroup'))"
                           " from sqlite_master where type = 'table'",
                           -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        RaiseEngineError(db, QStringLiteral("Could not prepare SQL statement"), QString());
    }
    const bool step = sqlite3_step(stmt) == SQLITE_ROW;
    const bool ours = step && sqlite3_column_int(stmt, 0) > 0;
    const bool complete = step && sqlite3_column_int(stmt, 1) == 7;
    sqlite3_finalize(stmt);
    if (!step)
        RaiseEngineError(db, QStringLiteral("Could not retrieve data"), QString());
    if (ours && !complete)
        Exec(db, OwnTablesSql);
    if (ours)
        AddRecordColumns(db); // a record made before the verifiable draws; read first, written only then
}

bool EnsureOwnTables(const QString &fullPath)
{
    // Not a reason to refuse the database (a read-only copy made by an older program): the functions that
    // need these tables report their own errors.
    try {
        Exec(KeptConnection(fullPath), OwnTablesSql);
    } catch (const ESQLiteException &) {
        return false;
    }
    return true;
}

QString ProvisionDataFolder()
{
    const QString root = DataFolder::ProgramDir();
    for (const char *dir : {DataFolder::PrizePicDir, DataFolder::BackgroundPicDir, DataFolder::MusicDir}) {
        if (!QDir().mkpath(root + QString::fromUtf8(dir)))
            return QStringLiteral("无法创建文件夹 %1").arg(root + QString::fromUtf8(dir));
    }
    const QString dbPath = GetFullPath(QString::fromUtf8(DataFolder::DatabaseFile));
    // An empty file (left when the database was removed while a copy ran) holds nothing: it goes aside
    // and a new database takes its place, as for a missing one.
    const QFileInfo db(dbPath);
    if (db.exists() && db.isFile() && db.size() == 0)
        MoveAside(dbPath, QStringLiteral("empty"));
    if (!QFileInfo::exists(dbPath))
        return CreateDatabase(dbPath);
    return EnsureIndexes(dbPath);
}
