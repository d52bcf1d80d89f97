#pragma once
// Reads the pool of the coming draw on a thread of its own, on a connection of its own, so that a change of
// the participants (an import, an edit, another program writing) is caught up with while the draw screen
// waits, not on Space. One read at a time; its result is collected on the caller's thread.

#include "core/data/SqliteHelper.h"
#include "core/draw/DrawProof.h"

#include <QString>

#include <future>
#include <optional>

struct sqlite3;

struct TPoolRead {
    // What it was read for: the statement, and the database as the caller's connection saw it when it
    // asked. The pool is current only while that connection still sees the same.
    QString sql;
    TDataStamp stamp;
    DrawProof::TPool pool; // by id
    QByteArray hash;
    QString error; // the engine's text when the read failed (then the pool is empty)
};

class TPoolReader {
public:
    TPoolReader() = default;
    ~TPoolReader(); // waits for a read still running
    TPoolReader(const TPoolReader &) = delete;
    TPoolReader &operator=(const TPoolReader &) = delete;

    // Starts reading `sql` (a statement built by the program, with nothing from outside in it; it yields
    // id and Title) from the database at `fullPath`. Nothing happens while a read runs.
    void Start(const QString &fullPath, const QString &sql, const TDataStamp &stamp);
    bool Running() const { return FRead.valid(); }
    // The read, once it has ended (nothing while it runs, or when none was started), waiting for it at most
    // `waitMs`.
    std::optional<TPoolRead> Take(int waitMs = 0);

private:
    std::future<TPoolRead> FRead;
    sqlite3 *FDb = nullptr; // used by one read at a time, on its thread
    QString FPath;
    QByteArray FIdentity; // of the file FDb was opened on
};
