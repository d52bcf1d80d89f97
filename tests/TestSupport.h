#pragma once
// A temporary program folder per test: the Data folder, its database and settings file live there.

#include "ProgramFolder.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

struct sqlite3;

// Readable failure messages for Qt texts.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join("|").toStdString() << ']';
}

// A second connection of its own, as another process or tool would hold it; closed by the caller.
sqlite3 *RawOpen(const QString &path, const char *key = "Rm4$wqe");
// Runs SQL on such a connection and returns the engine's result code.
int RawExec(sqlite3 *db, const char *sql);

class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString Dir() const { return FFolder->path() + '/'; }
    QString DbPath() const { return Dir() + "Data/Data.dll"; }
    // Creates Data/ and a new database with the schema.
    void Provision();
    // Runs one statement, failing the test when it does not succeed.
    void Exec(const QString &sql);
    // The first column of every row of a query, as texts.
    QStringList Column(const QString &sql);

    QStringList FShownErrors; // what ExecuteSQL showed

private:
    std::optional<TProgramFolder> FFolder;
};
