#pragma once
// Internal to the data folder: the engine handles behind SqliteHelper, shared with the schema code.

#include <QString>

#include <sqlcipher/sqlite3.h>

// Opens the database by its UTF-8 file name and applies the key at once. Raises on failure.
sqlite3 *OpenKeyed(const QString &fullPath);

// The kept connection for a file, opened again when the file was replaced or changed by someone else.
sqlite3 *KeptConnection(const QString &fullPath);

// Raises ESQLiteException with the documented text for the connection's last error.
[[noreturn]] void RaiseEngineError(sqlite3 *db, const QString &operation, const QString &sql);
