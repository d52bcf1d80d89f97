/*
 * Gives tests a raw SQLCipher connection beside the program's own, and a fixture that puts each
 * test in an empty temporary program folder and collects every SQL error the program would
 * display.
 */
#include "TestSupport.h"

#include "QueryHelpers.h"
#include "core/data/SqliteHelper.h"

#include <QDir>

#include <cstring>

#include <sqlcipher/sqlite3.h>

sqlite3 *RawOpen(const QString &path, const char *key)
{
    sqlite3 *db = nullptr;
    // EXPECT is used and not ASSERT, because gtest allows ASSERT only in void functions; the
    // handle comes back even when opening fails.
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    if (key) {
        EXPECT_EQ(sqlite3_key(db, key, static_cast<int>(strlen(key))), SQLITE_OK);
    }
    return db;
}

int RawExec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

void ProgramFolderTest::SetUp()
{
    FFolder.emplace(TProgramFolder::Empty);
    ASSERT_TRUE(FFolder->isValid());
    // Errors are recorded instead of shown, so Exec and the tests can check that none appeared.
    SetSqlErrorDisplay([this](const QString &text) { FShownErrors << text; });
}

void ProgramFolderTest::TearDown()
{
    // Resetting the folder closes the kept connections and restores the program's own folder.
    FFolder.reset();
    SetSqlErrorDisplay(nullptr);
}

void ProgramFolderTest::Provision()
{
    ASSERT_EQ(ProvisionDataFolder(), QString());
}

void ProgramFolderTest::Exec(const QString &sql)
{
    const qsizetype before = FShownErrors.size();
    ASSERT_TRUE(ExecuteSQL(sql)) << sql.toStdString();
    // A statement that succeeds but still shows an error fails the test as well.
    ASSERT_EQ(FShownErrors.size(), before);
}

QStringList ProgramFolderTest::Column(const QString &sql)
{
    return QueryColumn(sql);
}
