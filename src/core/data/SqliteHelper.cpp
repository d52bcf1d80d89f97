#include "core/data/SqliteHelper.h"

#include "core/common/Convert.h"
#include "core/data/SqliteEngine.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char DatabaseKey[] = "Rm4$wqe";

// The file a connection was opened on, as last seen after one of our own operations.
struct TFileStamp {
    QByteArray identity; // FileIdentity
    off_t size = -1;
    timespec mtime{};

    bool operator==(const TFileStamp &o) const
    {
        return identity == o.identity && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

} // namespace

QByteArray FileIdentity(const QString &fullPath)
{
    // The file (device and inode) and its cipher salt, the first 16 bytes: another file renamed over the
    // path or another database copied onto it changes one of them, while commits (ours or anybody's) change
    // neither, so they never cost a reopening and its key derivation.
    const QByteArray name = QFile::encodeName(fullPath);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return QByteArray();
    QByteArray identity = QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino)) + ':';
    char salt[16];
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const ssize_t got = ::pread(fd, salt, sizeof salt, 0);
        ::close(fd);
        if (got > 0)
            identity.append(salt, got);
    }
    return identity;
}

namespace {

TFileStamp StampOf(const QString &fullPath)
{
    struct stat st {};
    if (::stat(QFile::encodeName(fullPath).constData(), &st) != 0)
        return {};
    return {FileIdentity(fullPath), st.st_size, st.st_mtim};
}

struct TConnection {
    QString path;
    sqlite3 *db = nullptr;
    quint64 serial = 0; // which opening of the file this is
    // What this program changed through earlier openings of the file (rows, and a copy put back counts as
    // one), so that its own writes can be told from others' across a reopening.
    qint64 ownChanges = 0;
    TFileStamp stamp;
    int batchDepth = 0;
    int chunkRows = 500;
    int pendingRows = 0;        // rows of the outer batch done since its last commit
    int lostRows = 0;           // rows of the outer batch a failed commit or the engine dropped, not yet reported
    bool inTransaction = false; // a batch's BEGIN succeeded and nothing ended it since
};

int &BusyTimeoutMs()
{
    static int ms = 5000;
    return ms;
}

// A deque: adding a connection never moves the others.
std::deque<TConnection> &Connections()
{
    static std::deque<TConnection> list;
    return list;
}

TConnection *Find(const QString &fullPath)
{
    for (TConnection &c : Connections())
        if (c.path == fullPath)
            return &c;
    return nullptr;
}

TConnection &Acquire(const QString &fullPath)
{
    TConnection *c = Find(fullPath);
    const TFileStamp now = c && c->batchDepth == 0 ? StampOf(fullPath) : TFileStamp{};
    if (c && c->batchDepth == 0 && now.identity != c->stamp.identity) {
        // Replaced, removed or another database copied onto it: never go on with the old file.
        if (c->db)
            c->ownChanges += sqlite3_total_changes(c->db);
        sqlite3_close(c->db);
        c->db = nullptr;
    } else if (c && c->db && c->batchDepth == 0 && !(now == c->stamp)) {
        // Written by someone else: the connection reads their commits as they are, and tables of ours
        // another program dropped are made again, as at an opening (read first: nothing written otherwise).
        try {
            MakeOwnTables(c->db);
        } catch (const ESQLiteException &) {
        }
        c->stamp = StampOf(fullPath);
    }
    if (c && c->db)
        return *c;
    sqlite3 *db = OpenKeyed(fullPath);
    // Whatever file this is now (another copy swapped in, an old database), the record of the evening has
    // a table to go into; one that cannot be made (a read-only file) is no reason not to use the file.
    try {
        MakeOwnTables(db);
    } catch (const ESQLiteException &) {
    }
    if (!c) {
        c = &Connections().emplace_back();
        c->path = fullPath;
    }
    static quint64 openings = 0;
    c->db = db;
    c->serial = ++openings;
    c->stamp = StampOf(fullPath);
    return *c;
}

// Remembers the file as our own operation left it, also when the operation raised.
class TStampAfter {
public:
    explicit TStampAfter(TConnection &c) : FPath(c.path) {}
    ~TStampAfter()
    {
        if (TConnection *c = Find(FPath))
            c->stamp = StampOf(FPath);
    }

private:
    QString FPath;
};

class TStatement {
public:
    explicit TStatement(sqlite3_stmt *stmt) : FStmt(stmt) {}
    ~TStatement() { sqlite3_finalize(FStmt); }
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;
    sqlite3_stmt *get() const { return FStmt; }

private:
    sqlite3_stmt *FStmt;
};

sqlite3_stmt *Prepare(sqlite3 *db, const QString &sql)
{
    // The engine would stop reading at a NUL and run only the text before it.
    if (sql.contains(QChar(u'\0')))
        throw ESQLiteException(QStringLiteral("Could not prepare SQL statement: the text holds a NUL character, "
                                              "which cannot be stored"));
    // The engine pairs a lone high surrogate with whatever follows, so it could swallow a closing quote.
    if (!sql.isValidUtf16())
        throw ESQLiteException(QStringLiteral("Could not prepare SQL statement: the text holds a broken character "
                                              "(an unpaired UTF-16 surrogate), which cannot be stored"));
    sqlite3_stmt *stmt = nullptr;
    // Only the first statement is prepared; the rest of the text is ignored.
    const int rc = sqlite3_prepare16_v2(db, sql.utf16(), static_cast<int>(sql.size() * 2), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        RaiseEngineError(db, QStringLiteral("Error executing SQL"), sql);
    }
    if (!stmt)
        throw ESQLiteException(QStringLiteral("Could not prepare SQL statement"));
    return stmt;
}

TSqlErrorDisplay &ErrorDisplay()
{
    static TSqlErrorDisplay display;
    return display;
}

void ShowSqlError(const QString &text)
{
    if (ErrorDisplay())
        ErrorDisplay()(text);
    else
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

TSQLiteTable::TColumnType TypeFromDeclared(const char *declared, int storageClass)
{
    using T = TSQLiteTable::TColumnType;
    if (declared && *declared) {
        const QByteArray d = QByteArray(declared).toUpper();
        if (d == "INTEGER" || d == "BOOLEAN")
            return T::Integer;
        if (d == "NUMERIC" || d == "FLOAT" || d == "DOUBLE" || d == "REAL")
            return T::Float;
        if (d == "BLOB")
            return T::Blob;
        return T::Text;
    }
    switch (storageClass) {
    case SQLITE_INTEGER: return T::Integer;
    case SQLITE_FLOAT: return T::Float;
    case SQLITE_BLOB: return T::Blob;
    case SQLITE_NULL: return T::Null;
    default: return T::Text;
    }
}

QString FloatText(double d)
{
    return QString::number(d, 'g', 15);
}

} // namespace

// --- Engine access --------------------------------------------------------------------------------

sqlite3 *OpenKeyed(const QString &fullPath, bool readOnly)
{
    sqlite3 *db = nullptr;
    // One thread uses the connection, so the engine's per-call locking is left out: a query reading a
    // hundred thousand rows makes millions of calls.
    const int mode = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(fullPath.toUtf8().constData(), &db, mode | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("unknown error");
        sqlite3_close(db);
        throw ESQLiteException(QStringLiteral("Failed to open database \"%1\" : %2").arg(fullPath, msg), rc);
    }
    if (sqlite3_key(db, DatabaseKey, static_cast<int>(sizeof DatabaseKey - 1)) != SQLITE_OK) {
        try {
            RaiseEngineError(db, QStringLiteral("Cannot encrypt database"), QString());
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
    }
    // Another process reading the file (a backup, the sqlcipher shell) holds a lock for a moment: wait
    // for it instead of failing at once.
    sqlite3_busy_timeout(db, BusyTimeoutMs());
    return db;
}

void AttachKeyed(sqlite3 *db, const QString &fullPath, const QString &schema)
{
    // Without a KEY of its own an attached file would not take the key given by sqlite3_key.
    const QString sql = QStringLiteral("attach database %1 as %2 key %3")
                            .arg(QuotedStr(fullPath), schema, QuotedStr(QString::fromLatin1(DatabaseKey)));
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        RaiseEngineError(db, QStringLiteral("Cannot attach database"), QStringLiteral("attach database ") + fullPath);
}

sqlite3 *KeptConnection(const QString &fullPath)
{
    return Acquire(fullPath).db;
}

void RaiseEngineError(sqlite3 *db, const QString &operation, const QString &sql)
{
    const int code = sqlite3_errcode(db);
    QString msg;
    if (code != SQLITE_OK)
        msg = QString::fromUtf16(static_cast<const char16_t *>(sqlite3_errmsg16(db)));
    throw ESQLiteException(SQLiteErrorText(operation, code, sql, msg), code);
}

QString SQLiteErrorDescription(int code)
{
    static const char *const ErrorDescriptions[] = {
        "Successful result",
        "SQL error or missing database",
        "An internal logic error in SQLite",
        "Access permission denied",
        "Callback routine requested an abort",
        "The database file is locked",
        "A table in the database is locked",
        "A malloc() failed",
        "Attempt to write a readonly database",
        "Operation terminated by sqlite3_interrupt()",
        "Some kind of disk I/O error occurred",
        "The database disk image is malformed",
        "(Internal Only) Table or record not found",
        "Insertion failed because database is full",
        "Unable to open the database file",
        "Database lock protocol error",
        "Database is empty",
        "The database schema changed",
        "Too much data for one row of a table",
        "Abort due to contraint violation",
        "Data type mismatch",
        "Library used incorrectly",
        "Uses OS features not supported on host",
        "Authorization denied",
        "Auxiliary database format error",
        "2nd parameter to sqlite3_bind out of range",
        "File opened that is not a database file",
    };
    if (code >= 0 && code < static_cast<int>(std::size(ErrorDescriptions)))
        return QString::fromLatin1(ErrorDescriptions[code]);
    if (code == 100)
        return QStringLiteral("sqlite3_step() has another row ready");
    if (code == 101)
        return QStringLiteral("sqlite3_step() has finished executing");
    return QStringLiteral("Unknown SQLite Error Code \"%1\"").arg(code);
}

QString SQLiteErrorText(const QString &operation, int code, const QString &sql, const QString &engineMessage)
{
    if (code == SQLITE_OK)
        return operation;
    return operation + QStringLiteral(".\rError [%1]: %2.\r\"").arg(code).arg(SQLiteErrorDescription(code)) + sql +
           QStringLiteral("\": ") + engineMessage;
}

// --- Result table ---------------------------------------------------------------------------------

class TSQLiteTableBuilder {
public:
    static std::unique_ptr<TSQLiteTable> Read(sqlite3 *db, sqlite3_stmt *stmt, const QString &sql)
    {
        auto table = std::make_unique<TSQLiteTable>();
        const int cols = sqlite3_column_count(stmt);
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE)
                break;
            if (rc == SQLITE_BUSY)
                RaiseEngineError(db, QStringLiteral("Could not prepare SQL statement"), sql);
            if (rc != SQLITE_ROW) {
                sqlite3_reset(stmt);
                RaiseEngineError(db, QStringLiteral("Could not retrieve data"), sql);
            }
            if (table->FRowCount == 0) {
                // The first row fixes the columns and their types.
                for (int i = 0; i < cols; ++i) {
                    table->FColumns.push_back(
                        QString::fromUtf16(static_cast<const char16_t *>(sqlite3_column_name16(stmt, i))));
                    table->FTypes.push_back(
                        TypeFromDeclared(sqlite3_column_decltype(stmt, i), sqlite3_column_type(stmt, i)));
                }
            }
            for (int i = 0; i < cols; ++i)
                table->FCells.push_back(Value(stmt, i, table->FTypes[i]));
            ++table->FRowCount;
        }
        return table;
    }

private:
    static TSQLiteTable::TValue Value(sqlite3_stmt *stmt, int i, TSQLiteTable::TColumnType type)
    {
        using T = TSQLiteTable::TColumnType;
        if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
            return std::monostate{};
        switch (type) {
        case T::Integer: return static_cast<qint64>(sqlite3_column_int64(stmt, i));
        case T::Float: return sqlite3_column_double(stmt, i);
        case T::Blob: {
            const auto *p = static_cast<const char *>(sqlite3_column_blob(stmt, i));
            return QByteArray(p, sqlite3_column_bytes(stmt, i));
        }
        case T::Text:
        case T::Null: break;
        }
        // Read as the UTF-8 the file holds: the engine's own UTF-16 conversion turns U+FFFE and U+FFFF
        // into U+FFFD, so such a name would not come back as it was stored.
        // This decoder keeps a leading U+FEFF, which QString::fromUtf8 would drop as a byte-order mark.
        static QStringDecoder utf8(QStringConverter::Utf8,
                                   QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
        return utf8.decode(QByteArrayView(p, sqlite3_column_bytes(stmt, i)));
    }
};

void TSQLiteTable::Next()
{
    if (!Eof())
        ++FRow;
}

int TSQLiteTable::FieldIndex(const QString &name) const
{
    if (FRowCount == 0)
        throw ESQLiteException(QStringLiteral("Field %1 Not found. Empty dataset").arg(name));
    const auto it = std::find_if(FColumns.begin(), FColumns.end(),
                                 [&](const QString &c) { return c.compare(name, Qt::CaseInsensitive) == 0; });
    if (it == FColumns.end())
        throw ESQLiteException(QStringLiteral("Field not found in dataset: ") + name);
    return static_cast<int>(it - FColumns.begin());
}

QString TSQLiteTable::GetFieldValByName(const QString &name) const
{
    return FieldAsString(FieldIndex(name));
}

QString TSQLiteTable::FieldAsString(int column) const
{
    if (Eof())
        throw ESQLiteException(QStringLiteral("Table is at End of File"));
    if (column < 0 || column >= ColCount())
        throw ESQLiteException(QStringLiteral("Field index out of range: %1").arg(column));
    const TValue &v = Cell(column);
    if (const auto *i = std::get_if<qint64>(&v))
        return QString::number(*i);
    if (const auto *d = std::get_if<double>(&v))
        return FloatText(*d);
    if (const auto *s = std::get_if<QString>(&v))
        return *s;
    if (const auto *b = std::get_if<QByteArray>(&v))
        return QString::fromUtf8(*b);
    return QString();
}

QByteArray TSQLiteTable::FieldAsBytes(int column) const
{
    if (Eof())
        throw ESQLiteException(QStringLiteral("Table is at End of File"));
    if (column < 0 || column >= ColCount())
        throw ESQLiteException(QStringLiteral("Field index out of range: %1").arg(column));
    if (const auto *b = std::get_if<QByteArray>(&Cell(column)))
        return *b;
    return FieldAsString(column).toUtf8();
}

qint64 TSQLiteTable::FieldAsInteger(int column) const
{
    if (Eof())
        throw ESQLiteException(QStringLiteral("Table is at End of File"));
    if (column < 0 || column >= ColCount())
        throw ESQLiteException(QStringLiteral("Field index out of range: %1").arg(column));
    const TValue &v = Cell(column);
    if (std::holds_alternative<std::monostate>(v))
        return 0;
    if (const auto *i = std::get_if<qint64>(&v))
        return *i;
    if (const auto *d = std::get_if<double>(&v))
        return static_cast<qint64>(*d);
    throw ESQLiteException(QStringLiteral("Not an integer or numeric field"));
}

// --- Statement text -------------------------------------------------------------------------------

bool IsStorableText(const QString &text)
{
    return !text.contains(QChar(u'\0')) && text.isValidUtf16();
}

QString QuotedStr(const QString &text)
{
    QString s = text;
    s.replace('\'', QStringLiteral("''"));
    return '\'' + s + '\'';
}

QString SqlText(const QStringList &fragments)
{
    QString s;
    for (const QString &f : fragments)
        s += f + QStringLiteral("\r\n");
    return s;
}

QString IdList(const std::vector<qint64> &ids)
{
    QStringList list;
    list.reserve(qsizetype(ids.size()));
    for (const qint64 id : ids)
        list << QString::number(id);
    return list.join(',');
}

// --- Operations -----------------------------------------------------------------------------------

QString GetFullPath(const QString &relativeName)
{
    return DataFolder::ProgramDir() + DataFolder::NormalizeRelative(relativeName);
}

std::unique_ptr<TSQLiteTable> QueryTable(const QString &sql, const QString &dbFile)
{
    TConnection &c = Acquire(GetFullPath(dbFile));
    TStampAfter stamp(c);
    TStatement stmt(Prepare(c.db, sql));
    return TSQLiteTableBuilder::Read(c.db, stmt.get(), sql);
}

void ExecuteWithBlob(const QString &sql, const QByteArray &blob, const QString &dbFile)
{
    TConnection &c = Acquire(GetFullPath(dbFile));
    TStampAfter stamp(c);
    TStatement stmt(Prepare(c.db, sql));
    if (sqlite3_bind_blob64(stmt.get(), 1, blob.constData(), sqlite3_uint64(blob.size()), SQLITE_STATIC) != SQLITE_OK ||
        sqlite3_step(stmt.get()) != SQLITE_DONE) {
        sqlite3_reset(stmt.get());
        RaiseEngineError(c.db, QStringLiteral("Error executing SQL statement"), sql);
    }
}

bool ExecuteSQL(const QString &sql, const QString &dbFile)
{
    TConnection &c = Acquire(GetFullPath(dbFile)); // open failures travel to the caller
    TStampAfter stamp(c);
    try {
        TStatement stmt(Prepare(c.db, sql));
        if (sqlite3_step(stmt.get()) != SQLITE_DONE) {
            sqlite3_reset(stmt.get());
            RaiseEngineError(c.db, QStringLiteral("Error executing SQL statement"), sql);
        }
    } catch (const ESQLiteException &e) {
        ShowSqlError(e.Message());
        return false;
    }
    return true;
}

bool RecordExists(const QString &table, const QString &field, const QString &value, bool ignoreCase)
{
    const QString where =
        ignoreCase ? QStringLiteral(" where Lower(") + field + QStringLiteral(") = ") + QuotedStr(AsciiLower(value))
                   : QStringLiteral(" where ") + field + QStringLiteral(" = ") + QuotedStr(value);
    const auto result =
        QueryTable(SqlText({QStringLiteral(" select ") + field, QStringLiteral(" from ") + table, where}),
                   QString::fromUtf8(DataFolder::DatabaseFile));
    return result->RowCount() != 0;
}

int GetMaxValue(const QString &table, const QString &field, const QString &dbFile)
{
    const auto result = QueryTable(QStringLiteral("select max(") + field + QStringLiteral(")  from ") + table, dbFile);
    return static_cast<int>(static_cast<int32_t>(result->FieldAsInteger(0)));
}

int GetNextValue(const QString &table, const QString &field, const QString &dbFile)
{
    return GetMaxValue(table, field, dbFile) + 1;
}

void MoveSortUp(const QString &table, const QString &field, const QString &id, const QString &sortValue)
{
    if (StrToInt(sortValue) <= 1)
        return;
    // Not atomic: a failure of the first statement is shown and the second still runs.
    ExecuteSQL(SqlText({QStringLiteral(" update ") + table, QStringLiteral(" set    ") + field + '=' + sortValue,
                        QStringLiteral(" where  ") + field + '=' + sortValue + QStringLiteral("-1")}));
    ExecuteSQL(SqlText({QStringLiteral(" update ") + table,
                        QStringLiteral(" set    ") + field + '=' + sortValue + QStringLiteral("-1"),
                        QStringLiteral(" where id =") + id}));
}

void MoveSortDown(const QString &table, const QString &field, const QString &id, const QString &sortValue)
{
    const int maxValue = GetMaxValue(table, field);
    if (maxValue == StrToInt(sortValue))
        return;
    ExecuteSQL(SqlText({QStringLiteral(" update ") + table, QStringLiteral(" set    ") + field + '=' + sortValue,
                        QStringLiteral(" where  ") + field + '=' + sortValue + QStringLiteral("+1")}));
    ExecuteSQL(SqlText({QStringLiteral(" update ") + table,
                        QStringLiteral(" set    ") + field + '=' + sortValue + QStringLiteral("+1"),
                        QStringLiteral(" where id =") + id}));
}

void SetSqlErrorDisplay(TSqlErrorDisplay display)
{
    ErrorDisplay() = std::move(display);
}

int ChangedRows(const QString &dbFile)
{
    return sqlite3_changes(KeptConnection(GetFullPath(dbFile)));
}

qint64 LastInsertId(const QString &dbFile)
{
    return sqlite3_last_insert_rowid(KeptConnection(GetFullPath(dbFile)));
}

TDataStamp DataStamp(const QString &dbFile)
{
    TConnection &c = Acquire(GetFullPath(dbFile));
    static qint64 unreadable = 0;
    TDataStamp stamp{c.serial, c.ownChanges + sqlite3_total_changes(c.db), -1};
    sqlite3_stmt *stmt = nullptr;
    // Inside an open transaction the content may still be rolled back: such a stamp matches none.
    if (sqlite3_get_autocommit(c.db) &&
        sqlite3_prepare_v2(c.db, "pragma data_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        stamp.version = sqlite3_column_int64(stmt, 0);
    else
        stamp.version = -(++unreadable); // unknown: equal to no stamp before or after
    sqlite3_finalize(stmt);
    return stamp;
}

std::optional<TDataStamp> DataStampNoWait(const QString &dbFile)
{
    TConnection &c = Acquire(GetFullPath(dbFile));
    if (!sqlite3_get_autocommit(c.db))
        return std::nullopt;
    sqlite3_busy_timeout(c.db, 0);
    std::optional<TDataStamp> stamp;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(c.db, "pragma data_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        stamp = TDataStamp{c.serial, c.ownChanges + sqlite3_total_changes(c.db), sqlite3_column_int64(stmt, 0)};
    sqlite3_finalize(stmt);
    sqlite3_busy_timeout(c.db, BusyTimeoutMs());
    return stamp;
}

void SetBusyTimeout(int ms)
{
    BusyTimeoutMs() = ms;
}

void CloseDatabases()
{
    for (TConnection &c : Connections())
        sqlite3_close(c.db);
    Connections().clear();
}

// --- Batches --------------------------------------------------------------------------------------

namespace {

// A failed BEGIN leaves the batch without a transaction: its operations then run and report on their own.
// A batch takes the right to write at its start: begun as a reader, its first write could meet another
// connection committing (the phone server's) and fail at once instead of waiting its turn. Another
// connection's writes are short, so that right is waited for a second at most; where it cannot be had
// (a read-only file, a lock another process keeps), the batch begins as a reader as before.
void Begin(TConnection &c)
{
    c.pendingRows = 0;
    int wait = 0;
    sqlite3_exec(
        c.db, "pragma busy_timeout",
        [](void *out, int, char **values, char **) {
            *static_cast<int *>(out) = values[0] ? atoi(values[0]) : 0;
            return 0;
        },
        &wait, nullptr);
    sqlite3_busy_timeout(c.db, std::min(wait, 1000));
    const int rc = sqlite3_exec(c.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(c.db, wait);
    if (rc != SQLITE_OK)
        sqlite3_exec(c.db, "BEGIN", nullptr, nullptr, nullptr);
    c.inTransaction = !sqlite3_get_autocommit(c.db);
}

const QString EngineRollbackText =
    QStringLiteral("Error executing SQL statement.\r数据库撤销了尚未保存的更改（磁盘已满或读写出错）。");

bool EndTransaction(TConnection &c, const char *verb)
{
    const int pending = std::exchange(c.pendingRows, 0);
    const bool commit = qstrcmp(verb, "COMMIT") == 0;
    const bool wasOpen = std::exchange(c.inTransaction, false);
    if (sqlite3_get_autocommit(c.db)) {
        // Nothing open: BEGIN failed (every statement then saved on its own), or the engine rolled the
        // transaction back by itself after an I/O error or a full disk, and the rows since the last
        // commit are gone.
        if (commit && wasOpen && pending > 0) {
            c.lostRows += pending;
            ShowSqlError(EngineRollbackText);
            return false;
        }
        return true;
    }
    if (sqlite3_exec(c.db, verb, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    // A commit that meets a lock after the busy wait is tried once more before anything is given up.
    if (commit && !sqlite3_get_autocommit(c.db) && sqlite3_exec(c.db, verb, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    if (commit)
        c.lostRows += pending;
    const int code = sqlite3_errcode(c.db);
    const QString msg = QString::fromUtf8(sqlite3_errmsg(c.db));
    sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
    ShowSqlError(
        SQLiteErrorText(QStringLiteral("Error executing SQL statement"), code, QString::fromLatin1(verb), msg));
    return false;
}

} // namespace

namespace {

QByteArray SavepointName(int level)
{
    return "lucky_batch_" + QByteArray::number(level);
}

// Runs a savepoint statement of a nested batch; a failure is shown like a failing commit.
bool Savepoint(TConnection &c, const QByteArray &sql)
{
    if (sqlite3_exec(c.db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    ShowSqlError(SQLiteErrorText(QStringLiteral("Error executing SQL statement"), sqlite3_errcode(c.db),
                                 QString::fromLatin1(sql), QString::fromUtf8(sqlite3_errmsg(c.db))));
    return false;
}

// A new transaction after the last one ended, with the savepoints of the nested batches still open
// (levels 2 to `levels`).
void BeginAgain(TConnection &c, int levels)
{
    Begin(c);
    for (int level = 2; level <= levels; ++level)
        Savepoint(c, "SAVEPOINT " + SavepointName(level));
}

// Commits the whole transaction and opens the next one, with the savepoints of the nested batches that
// are still open (levels 2 to `levels`).
bool CommitAll(TConnection &c, int levels)
{
    TStampAfter stamp(c);
    const bool ok = EndTransaction(c, "COMMIT");
    BeginAgain(c, levels);
    return ok;
}

} // namespace

TSQLiteBatch::TSQLiteBatch(const QString &dbFile, int chunkRows)
    : FPath(GetFullPath(dbFile)), FChunkRows(std::max(1, chunkRows))
{
    TConnection &c = Acquire(FPath);
    FLevel = ++c.batchDepth;
    FOuter = FLevel == 1;
    if (FOuter) {
        c.chunkRows = FChunkRows;
        Begin(c);
    } else {
        Savepoint(c, "SAVEPOINT " + SavepointName(FLevel));
    }
}

TSQLiteBatch::~TSQLiteBatch()
{
    TConnection *c = Find(FPath);
    if (!c)
        return;
    --c->batchDepth;
    if (FOuter) {
        TStampAfter stamp(*c);
        EndTransaction(*c, "COMMIT");
    } else if (!sqlite3_get_autocommit(c->db)) {
        TStampAfter stamp(*c);
        Savepoint(*c, "RELEASE " + SavepointName(FLevel)); // its work stays in the outer transaction
    }
}

void TSQLiteBatch::RowDone()
{
    TConnection *c = Find(FPath);
    if (!c)
        return;
    if (c->inTransaction && sqlite3_get_autocommit(c->db)) {
        // The engine rolled the transaction back by itself (a full disk, an I/O error) when a statement
        // failed: the rows before this one are gone; this one was saved on its own.
        c->lostRows += c->pendingRows;
        ShowSqlError(EngineRollbackText);
        BeginAgain(*c, c->batchDepth);
        return;
    }
    if (++c->pendingRows >= c->chunkRows)
        CommitAll(*c, c->batchDepth);
}

int TSQLiteBatch::Finish()
{
    TConnection *c = Find(FPath);
    if (!c)
        return 0;
    if (FOuter)
        CommitAll(*c, c->batchDepth);
    return std::exchange(c->lostRows, 0);
}

bool TSQLiteBatch::Commit()
{
    TConnection *c = Find(FPath);
    if (!c)
        return false;
    // A nested batch commits too (with the outer batch's finished work): a stop recorded while an
    // import runs is saved at once, not whenever the import's chunk ends.
    return CommitAll(*c, c->batchDepth);
}

void TSQLiteBatch::Rollback()
{
    TConnection *c = Find(FPath);
    if (!c)
        return;
    if (!FOuter) {
        // Only this batch's own work: the outer batch's rows are not another activity's to drop. (With
        // no transaction open, every statement was saved on its own and there is nothing to drop.)
        if (!sqlite3_get_autocommit(c->db))
            Savepoint(*c, "ROLLBACK TO " + SavepointName(FLevel));
        return;
    }
    TStampAfter stamp(*c);
    EndTransaction(*c, "ROLLBACK");
    BeginAgain(*c, c->batchDepth);
}

// --- Copies with the engine's online backup -------------------------------------------------------

namespace {

QString CopyErrorText(int code, const QString &message)
{
    return SQLiteErrorText(QStringLiteral("Cannot copy database"), code, QString(), message);
}

} // namespace

// Consistent even while other connections use the file. A lock held by another process is waited for, as
// long as the connection's busy wait would.
QString RunBackup(sqlite3 *to, sqlite3 *from)
{
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        return CopyErrorText(sqlite3_errcode(to), QString::fromUtf8(sqlite3_errmsg(to)));
    int rc = SQLITE_OK;
    for (int waited = 0;; waited += 50) {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waited >= BusyTimeoutMs())
            break;
        sqlite3_sleep(50);
    }
    sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE)
        return QString();
    const QString message = sqlite3_errcode(to) != SQLITE_OK ? QString::fromUtf8(sqlite3_errmsg(to))
                                                             : QString::fromUtf8(sqlite3_errstr(rc));
    return CopyErrorText(rc, message);
}

QString CopyDatabaseTo(const QString &destPath, const QString &dbFile)
{
    sqlite3 *dest = nullptr;
    try {
        TConnection &c = Acquire(GetFullPath(dbFile));
        dest = OpenKeyed(destPath);
        QString error;
        if (c.batchDepth > 0) {
            // The engine copies no connection in the middle of writing: the batch's work so far is
            // committed and copied, and the batch goes on in a new transaction.
            TStampAfter stamp(c);
            EndTransaction(c, "COMMIT");
            error = RunBackup(dest, c.db);
            BeginAgain(c, c.batchDepth);
        } else {
            error = RunBackup(dest, c.db);
        }
        if (sqlite3_close(dest) != SQLITE_OK && error.isEmpty())
            error = CopyErrorText(sqlite3_errcode(dest), QString::fromUtf8(sqlite3_errmsg(dest)));
        return error;
    } catch (const ESQLiteException &e) {
        sqlite3_close(dest);
        return e.Message();
    }
}

QString CopyDatabaseFrom(const QString &srcPath, const QString &dbFile)
{
    const QString fullPath = GetFullPath(dbFile);
    sqlite3 *src = nullptr;
    try {
        TConnection &c = Acquire(fullPath);
        if (c.batchDepth > 0)
            return QStringLiteral("正在导入名单或生成号码，请等它结束后再恢复备份。");
        src = OpenKeyed(srcPath, true);
        // A file the key does not open, or no database at all, is found before anything is replaced.
        if (sqlite3_exec(src, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
            RaiseEngineError(src, QStringLiteral("Cannot copy database"),
                             QStringLiteral("select count(*) from sqlite_master"));
        QString error = RunBackup(c.db, src);
        sqlite3_close(src);
        // Let go of the connection: the next operation opens the file again as a new opening, so no copy
        // of the data kept by a caller (the draw's pool) matches any more.
        c.ownChanges += sqlite3_total_changes(c.db) + 1;
        sqlite3_close(c.db);
        c.db = nullptr;
        return error;
    } catch (const ESQLiteException &e) {
        sqlite3_close(src);
        return e.Message();
    }
}

bool BatchOpen(const QString &dbFile)
{
    const TConnection *c = Find(GetFullPath(dbFile));
    return c && c->batchDepth > 0;
}

bool AllOrNothing(const std::function<bool()> &work)
{
    TSQLiteBatch batch;
    try {
        if (work())
            return batch.Commit();
    } catch (...) {
        batch.Rollback();
        throw;
    }
    batch.Rollback();
    return false;
}

bool BothOrNeither(const std::function<bool()> &first, const std::function<bool()> &second)
{
    return AllOrNothing([&] { return first() && second(); });
}
