#pragma once
// Access to the enciphered database Data/Data.dll: result tables, one-statement execution with the
// documented error texts, and the small helpers built on them (existence check, maximum, sort moves).
//
// One keyed connection per database file is kept and reused: SQLCipher derives the key on every open,
// which is far too slow to pay per operation. Before each operation the file at the path is compared
// with the one that was opened (device, inode, size, modification time as last seen); when it was
// replaced, changed by someone else or removed, the connection is opened again. Everything else stays
// per operation: one statement per call, committed on its own unless a batch is open.
//
// Single-threaded: every call comes from the user-interface thread.

#include "core/common/DataFolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

class ESQLiteException : public std::runtime_error {
public:
    explicit ESQLiteException(const QString &message, int code = 0)
        : std::runtime_error(message.toStdString()), FCode(code)
    {
    }
    QString Message() const { return QString::fromUtf8(what()); }
    int Code() const { return FCode; } // the engine's error code, 0 when there was none

private:
    int FCode;
};

// "Successful result", "SQL error or missing database", … for the engine's primary codes.
QString SQLiteErrorDescription(int code);

// The documented error layout: operation, ".", CR, "Error [code]: description.", CR, "\"sql\": message".
// Without an engine code the text is the operation alone.
QString SQLiteErrorText(const QString &operation, int code, const QString &sql, const QString &engineMessage);

// A whole query result held in memory; valid independently of the connection.
class TSQLiteTable {
public:
    enum class TColumnType { Integer, Float, Text, Blob, Null };
    using TValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

    int RowCount() const { return FRowCount; }
    int ColCount() const { return static_cast<int>(FColumns.size()); }
    QString Columns(int i) const { return FColumns.at(i); }
    TColumnType ColumnType(int i) const { return FTypes.at(i); }

    // Cursor: starts on the first row. (C's EOF macro rules out the name EOF.)
    bool Eof() const { return FRow >= FRowCount; }
    void Next();

    // The current row's value of the named column (case ignored) as text; NULL reads as "".
    QString GetFieldValByName(const QString &name) const;
    // The current row's value of the column at a zero-based position; NULL reads as 0.
    qint64 FieldAsInteger(int column) const;
    // The position of the named column (case ignored), for loops over many rows; raises like
    // GetFieldValByName when the result has no rows or no such column.
    int FieldIndex(const QString &name) const;
    // The current row's value of the column at a zero-based position as text, as GetFieldValByName gives it.
    QString FieldAsString(int column) const;
    // The same as bytes: a blob as stored, anything else as its text in UTF-8.
    QByteArray FieldAsBytes(int column) const;

private:
    friend class TSQLiteTableBuilder;
    const TValue &Cell(int column) const { return FCells[static_cast<size_t>(FRow) * FColumns.size() + column]; }

    std::vector<QString> FColumns;
    std::vector<TColumnType> FTypes;
    std::vector<TValue> FCells; // row-major
    int FRowCount = 0;
    int FRow = 0;
};

// --- Statement text -------------------------------------------------------------------------------

// A single-quoted SQL literal with every inner single quote doubled.
QString QuotedStr(const QString &text);
// Whether a text can go into a statement at all: statements holding NUL or a broken UTF-16 character
// (an unpaired surrogate) are refused before the engine sees them.
bool IsStorableText(const QString &text);
// One statement from fragments, each followed by CR LF.
QString SqlText(const QStringList &fragments);
// Ids for an " in (…)" clause: "3,7,12".
QString IdList(const std::vector<qint64> &ids);

// --- Operations -----------------------------------------------------------------------------------

// The executable's folder followed by the relative name (separators mapped to '/').
QString GetFullPath(const QString &relativeName);

// Raises ESQLiteException (or the open failure) for every error.
std::unique_ptr<TSQLiteTable> QueryTable(const QString &sql, const QString &dbFile = DataFolder::DatabaseFile);

// Runs one statement with `blob` bound to its ?1, so a large value (a stored pool) stays out of the
// statement's text. Raises like QueryTable.
void ExecuteWithBlob(const QString &sql, const QByteArray &blob, const QString &dbFile = DataFolder::DatabaseFile);

// Shows an engine error through the error display and returns false; open failures are raised.
bool ExecuteSQL(const QString &sql, const QString &dbFile = DataFolder::DatabaseFile);

bool RecordExists(const QString &table, const QString &field, const QString &value, bool ignoreCase);
int GetMaxValue(const QString &table, const QString &field, const QString &dbFile = DataFolder::DatabaseFile);
int GetNextValue(const QString &table, const QString &field, const QString &dbFile = DataFolder::DatabaseFile);
void MoveSortUp(const QString &table, const QString &field, const QString &id, const QString &sortValue);
void MoveSortDown(const QString &table, const QString &field, const QString &id, const QString &sortValue);

// Where ExecuteSQL shows its error texts: the plain message box in the program, a recorder in tests.
// Without one the text goes to standard error.
using TSqlErrorDisplay = std::function<void(const QString &)>;
void SetSqlErrorDisplay(TSqlErrorDisplay display);

// How many rows the last statement on the database changed.
int ChangedRows(const QString &dbFile = DataFolder::DatabaseFile);
// The id the last insert on the database gave its row.
qint64 LastInsertId(const QString &dbFile = DataFolder::DatabaseFile);

// What a caller keeping data read from the database compares to know whether its copy is current: it
// changes with every write through the kept connection (committed or not), every commit by another
// connection or process, and every reopening (the file replaced, removed or changed on disk). A stamp
// taken inside an open transaction matches no other.
struct TDataStamp {
    quint64 connection = 0;
    qint64 changes = -1; // rows this program changed in the file (its own writes)
    qint64 version = -1;
    bool operator==(const TDataStamp &) const = default;
};
TDataStamp DataStamp(const QString &dbFile = DataFolder::DatabaseFile);
// The same without waiting for a lock another process holds: nothing then, nor inside an open transaction.
std::optional<TDataStamp> DataStampNoWait(const QString &dbFile = DataFolder::DatabaseFile);

// How long an operation waits for a lock another process holds, for connections opened from now on
// (5 seconds; tests shorten it).
void SetBusyTimeout(int ms);

// Closes every kept connection (at exit, or when a test switches program folders).
void CloseDatabases();

// --- Copies with the engine's online backup -------------------------------------------------------

// Copies the database, as this program sees it now, into a new enciphered file at `destPath` (the same
// key). Work of a batch still open (an import letting messages run) is committed first, so the copy holds
// every row stored so far and the batch goes on. Returns an empty text, or the engine's error text.
QString CopyDatabaseTo(const QString &destPath, const QString &dbFile = DataFolder::DatabaseFile);
// Replaces the content of the database with that of the enciphered file at `srcPath`, through the kept
// connection, and then lets that connection go: the next operation opens the file again, so every kept
// DataStamp is stale. Refused (a text) while a batch is open. Returns an empty text, or the error text.
QString CopyDatabaseFrom(const QString &srcPath, const QString &dbFile = DataFolder::DatabaseFile);
// Whether a batch is open on the database (an import or number run letting messages run).
bool BatchOpen(const QString &dbFile = DataFolder::DatabaseFile);

// --- Batches --------------------------------------------------------------------------------------

// Runs the operations made while it lives inside one transaction on the kept connection, so that a
// long series costs one commit instead of thousands. RowDone() after each item commits every
// `chunkRows` items, so a crash loses at most the current chunk. The destructor commits what is left,
// also while an error unwinds (the items before the error stay saved, as they would without a batch).
// A commit that meets a lock is tried once more after the connection's busy wait.
// A batch opened while another is open on the same file (a draw stop while an import lets messages run)
// nests in it as a savepoint: its Rollback drops only its own work, its Commit saves everything done so
// far, and at its end its work stays in the outer batch, which commits it.
class TSQLiteBatch {
public:
    explicit TSQLiteBatch(const QString &dbFile = DataFolder::DatabaseFile, int chunkRows = 500);
    ~TSQLiteBatch();
    TSQLiteBatch(const TSQLiteBatch &) = delete;
    TSQLiteBatch &operator=(const TSQLiteBatch &) = delete;

    void RowDone();
    // Commits now; on failure shows the engine's error text, rolls back and returns false.
    bool Commit();
    // The end of a long run: commits what is left and returns how many of the rows reported by RowDone
    // were not saved after all (a commit that failed twice, a transaction the engine rolled back, or a
    // nested batch's failed commit that took them along), so the run's counters can say so.
    int Finish();
    // Drops everything since the last commit; the batch goes on with a new transaction.
    void Rollback();

private:
    QString FPath;
    int FChunkRows;
    int FLevel = 1;
    bool FOuter = false;
};

// --- Schema ---------------------------------------------------------------------------------------

// Creates a new enciphered database with the tables, the view and the indexes at the full path
// (built in a side file and renamed into place, so a crash never leaves half a schema).
// Returns an empty text on success, otherwise a message for the operator.
QString CreateDatabase(const QString &fullPath);
// Adds the lookup indexes that an existing database lacks. Same result convention.
QString EnsureIndexes(const QString &fullPath);
// Adds the program's own tables (absent participants, the record of the evening) when missing; false
// when they could not be made.
bool EnsureOwnTables(const QString &fullPath);

// Creates the Data folders and, when Data/Data.dll is missing, a new enciphered database with the schema;
// adds the lookup indexes to an existing database that lacks them. Returns an empty text on success,
// otherwise a message for the operator. Runs before any window exists.
QString ProvisionDataFolder();

// Writes that stand or fall together: `work` runs in one batch, committed when it answers true (and the
// commit succeeds), otherwise undone. An error it raises undoes it and goes on up.
bool AllOrNothing(const std::function<bool()> &work);
// Two writes that stand or fall together (a prize deleted and its winners cleared; a clearing and its
// line in the record): committed only when both succeed, otherwise both undone. An error raised by
// either undoes both and goes on up.
bool BothOrNeither(const std::function<bool()> &first, const std::function<bool()> &second);
