#pragma once
// Internal to the data folder: the engine handles behind SqliteHelper, shared with the schema code.

#include <QString>

#include <sqlcipher/sqlite3.h>

// Opens the database by its UTF-8 file name and applies the key at once. Raises on failure. Read-only, a
// missing file is not made.
sqlite3 *OpenKeyed(const QString &fullPath, bool readOnly = false);

// What identifies the database file at the path: the file itself and its cipher salt. A connection opened
// on another identity reads another file, or one it can no longer decipher.
QByteArray FileIdentity(const QString &fullPath);

// The kept connection for a file, opened again when the file was replaced or changed by someone else.
sqlite3 *KeptConnection(const QString &fullPath);

// Attaches the database at `fullPath` to `db` under `schema`, with the program's key. Raises on failure.
void AttachKeyed(sqlite3 *db, const QString &fullPath, const QString &schema);

// Makes the program's own tables (absent participants, the record of the evening with its proof columns,
// the pools, the sign-ins) when they are missing in a database that holds the program's tables; an empty
// file or a database of something else is left as it is. Raises on failure (a read-only file, say).
void MakeOwnTables(sqlite3 *db);

// One whole online backup of `from` into `to`, in one transaction on `to`: a crash in the middle leaves `to`
// as it was. Returns an empty text, or the engine's error text.
QString RunBackup(sqlite3 *to, sqlite3 *from);

// Raises ESQLiteException with the documented text for the connection's last error.
[[noreturn]] void RaiseEngineError(sqlite3 *db, const QString &operation, const QString &sql);
