/*
 * Runs one pool read at a time on a std::async thread. Start drops the cached connection when the
 * path changes, and the task reopens it when the file's identity differs. ReadOn prepares the
 * statement, collects the id and text columns, then sorts and hashes the pool. Take hands the
 * result back once the future is ready, and the destructor waits for any read before closing the
 * connection.
 */
#include "core/draw/PoolReader.h"

#include "core/data/SqliteEngine.h"

#include <chrono>

namespace {

// Column 0 must be the id and column 1 the name. A failure at prepare or in mid-step leaves an
// error and an empty pool; only a complete read is sorted and hashed.
TPoolRead ReadOn(sqlite3 *db, TPoolRead read)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = read.sql.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        read.error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        return read;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        read.pool.ids.push_back(sqlite3_column_int64(stmt, 0));
        read.pool.names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)),
                                             sqlite3_column_bytes(stmt, 1));
    }
    if (rc != SQLITE_DONE) {
        read.error = QString::fromUtf8(sqlite3_errmsg(db));
        read.pool = {};
    }
    sqlite3_finalize(stmt);
    if (read.error.isEmpty()) {
        DrawProof::SortById(read.pool);
        read.hash = DrawProof::PoolHash(read.pool);
    }
    return read;
}

} // namespace

TPoolReader::~TPoolReader()
{
    // The task uses FDb, so closing it first would pull the connection out from under a running
    // read.
    if (FRead.valid())
        FRead.wait();
    sqlite3_close(FDb);
}

void TPoolReader::Start(const QString &fullPath, const QString &sql, const TDataStamp &stamp)
{
    // The running task reads FDb and FPath, so neither may change until Take has collected its
    // result.
    if (FRead.valid())
        return;
    if (FPath != fullPath) {
        sqlite3_close(FDb);
        FDb = nullptr;
        FPath = fullPath;
    }
    TPoolRead read;
    read.sql = sql;
    read.stamp = stamp;
    FRead = std::async(std::launch::async, [this, read = std::move(read)]() mutable {
        try {
            // Another file at the path (renamed over it, copied onto it): the old connection would read
            // the old one, or fail to decipher the new.
            const QByteArray identity = FileIdentity(FPath);
            if (FDb && identity != FIdentity) {
                sqlite3_close(FDb);
                FDb = nullptr;
            }
            if (!FDb) {
                FDb = OpenKeyed(FPath, true);
                FIdentity = identity;
            }
        } catch (const ESQLiteException &e) {
            read.error = e.Message();
            return read;
        }
        return ReadOn(FDb, std::move(read));
    });
}

std::optional<TPoolRead> TPoolReader::Take(int waitMs)
{
    if (!FRead.valid() || FRead.wait_for(std::chrono::milliseconds(waitMs)) != std::future_status::ready)
        return std::nullopt;
    // get() leaves the future invalid, so a second Take returns nothing and Start may begin
    // another read.
    return FRead.get();
}
