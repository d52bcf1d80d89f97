/*
 * Runs the SQLite helper layer against a real database file in each test's own program folder. It
 * covers the layout of error texts, path joining, open and prepare failures, text the helper
 * refuses, locking, how result tables type and read their columns, record lookups, max and next
 * values, and the helpers that move a sort value up or down. Raised turns a thrown exception into
 * its text, so a test can compare exact messages. ExecuteSQL and the move helpers put their
 * failures in FShownErrors and carry on. Most tests call Provision first, and tests that need a
 * foreign or missing database build it with RawOpen and RawExec instead.
 */
#include "TestSupport.h"

#include "core/common/Convert.h"
#include "core/data/SqliteHelper.h"

#include <QDir>
#include <QFile>

#include <sqlcipher/sqlite3.h>

namespace {

// Returns the text of whatever std::exception the work throws, or a fixed marker when nothing is
// thrown. A single EXPECT_EQ then tells a wrong message apart from a missing exception. Exceptions
// not derived from std::exception are not caught here and fail the test.
QString Raised(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        return ExceptionText(e);
    }
    return QStringLiteral("<nothing raised>");
}

class SqliteHelper : public ProgramFolderTest {};

} // namespace

TEST(SqliteErrorTexts, LayoutAndCodeDescriptions)
{
    // The layout is the context and a period, then \r, "Error [code]: description.", then \r, the
    // SQL in quotes and the engine's message. With code 0 and an empty message, only the bare
    // context is left, with no period.
    EXPECT_EQ(SQLiteErrorText("Error executing SQL", 1, "select 1", "oops"),
              "Error executing SQL.\rError [1]: SQL error or missing database.\r\"select 1\": oops");
    EXPECT_EQ(SQLiteErrorText("Could not prepare SQL statement", 0, "x", ""), "Could not prepare SQL statement");

    // 27 and -1 are not among the helper's known codes, so each gets the "Unknown" text with its
    // number in quotes.
    const std::pair<int, const char *> descriptions[] = {
        {0, "Successful result"},
        {5, "The database file is locked"},
        {19, "Abort due to contraint violation"},
        {26, "File opened that is not a database file"},
        {100, "sqlite3_step() has another row ready"},
        {101, "sqlite3_step() has finished executing"},
        {27, "Unknown SQLite Error Code \"27\""},
        {-1, "Unknown SQLite Error Code \"-1\""},
    };
    for (const auto &[code, text] : descriptions)
        EXPECT_EQ(SQLiteErrorDescription(code), QString::fromUtf8(text)) << code;
}

TEST_F(SqliteHelper, FullPathIsTheProgramFolderAndTheRelativeName)
{
    // The backslash in the relative name becomes a slash and the name is joined onto Dir(). A name
    // that already uses a slash passes through unchanged.
    EXPECT_EQ(GetFullPath("Data\\Data.dll"), Dir() + "Data/Data.dll");
    EXPECT_EQ(GetFullPath("Data/Config.ini"), Dir() + "Data/Config.ini");
}

TEST_F(SqliteHelper, MissingDatabaseIsCreatedEmptyAndTheQueryNamesTheMissingTable)
{
    // The Data folder exists but the file does not. Opening creates an empty database, so the
    // failure only appears at the query, as a missing table.
    QDir().mkpath(Dir() + "Data");
    const QString sql = SqlText({" select * ", " from tb_Prize "});
    EXPECT_EQ(Raised([&] { QueryTable(sql); }), "Error executing SQL.\rError [1]: SQL error or missing database.\r\"" +
                                                    sql + "\": no such table: tb_Prize");
    EXPECT_TRUE(QFile::exists(DbPath()));
}

TEST_F(SqliteHelper, FolderThatCannotHoldTheDatabaseFailsToOpen)
{
    // No Data folder at all: the engine cannot create the file.
    EXPECT_EQ(Raised([] { QueryTable("select 1"); }),
              "Failed to open database \"" + DbPath() + "\" : unable to open database file");
    // An open failure also throws out of ExecuteSQL. This differs from statement errors, which
    // ExecuteSQL shows and then returns false for, so nothing lands in FShownErrors.
    EXPECT_THROW(ExecuteSQL("update x set y=1"), ESQLiteException); // open errors reach the caller
    EXPECT_TRUE(FShownErrors.isEmpty());
}

TEST_F(SqliteHelper, WrongKeyFailsAtTheFirstStatementWithCode26)
{
    // A file written under a different key can still be opened. The helper's own key fails only
    // when the first statement reads the file.
    QDir().mkpath(Dir() + "Data");
    sqlite3 *other = RawOpen(DbPath(), "another key");
    ASSERT_EQ(RawExec(other, "create table t(a INTEGER); insert into t values(1);"), SQLITE_OK);
    sqlite3_close(other);

    const QString text = Raised([] { QueryTable("select a from t"); });
    EXPECT_TRUE(text.startsWith("Error executing SQL.\rError [26]: File opened that is not a database file.\r"
                                "\"select a from t\": "))
        << text.toStdString();
    // Raised as ESQLiteException, the same failure carries the numeric code through Code().
    try {
        QueryTable("select a from t");
    } catch (const ESQLiteException &e) {
        EXPECT_EQ(e.Code(), 26);
    }
}

TEST_F(SqliteHelper, BlankTextCannotBePrepared)
{
    Provision();
    // Text holding only whitespace prepares to no statement at all. The message is the bare
    // context, as in the code-0 layout above. QueryTable throws and shows nothing, so FShownErrors
    // holds only the message from ExecuteSQL("").
    EXPECT_EQ(Raised([] { QueryTable("  \r\n "); }), "Could not prepare SQL statement");
    EXPECT_FALSE(ExecuteSQL(""));
    EXPECT_EQ(FShownErrors, QStringList{"Could not prepare SQL statement"});
}

TEST_F(SqliteHelper, TextHoldingNulIsRefusedInsteadOfCutShort)
{
    Provision();
    Exec("insert into tb_Name(Title) values('a')");
    // Cut at the NUL this would be "delete from tb_Name" and remove everyone.
    EXPECT_FALSE(ExecuteSQL(QString("delete from tb_Name") + QChar(0) + " where id = 99"));
    // One message, naming the NUL, and the row survives: the text never reaches the engine.
    ASSERT_EQ(FShownErrors.size(), 1);
    EXPECT_TRUE(FShownErrors[0].contains("NUL"));
    EXPECT_EQ(Column("select Title from tb_Name"), QStringList{"a"});
}

TEST_F(SqliteHelper, TextHoldingAnUnpairedSurrogateIsRefused)
{
    Provision();
    // Read by the engine, the lone surrogate would take the closing quote with it.
    for (const char16_t unit : {u'\xD83D', u'\xDE00'}) {
        // Cleared for each unit, so each lone half, high and low, has to produce exactly one
        // message of its own.
        FShownErrors.clear();
        EXPECT_FALSE(ExecuteSQL("insert into tb_Name(Title) values('" + QString(QChar(unit)) + "')"));
        ASSERT_EQ(FShownErrors.size(), 1);
        EXPECT_TRUE(FShownErrors[0].contains("surrogate"));
    }
    // A proper pair is fine, and so are the noncharacters that the engine's UTF-16 reading would replace
    // and a leading U+FEFF that a UTF-8 reader might take for a byte-order mark.
    const QString stored = QString(2, QChar(0xFEFF)) + QString::fromUtf8("😀") + QChar(0xFFFF) + QChar(0xFFFE);
    // Two U+FEFF, a surrogate pair, U+FFFF and U+FFFE are all stored and read back exactly as
    // given.
    EXPECT_TRUE(ExecuteSQL("insert into tb_Name(Title) values('" + stored + "')"));
    EXPECT_EQ(Column("select Title from tb_Name"), QStringList{stored});
}

TEST_F(SqliteHelper, ExecuteSqlShowsTheEngineErrorAndReturnsFalse)
{
    Provision();
    const QString sql = SqlText({" update tb_Nope ", " set a = 1 "});
    EXPECT_FALSE(ExecuteSQL(sql));
    EXPECT_EQ(FShownErrors, QStringList{"Error executing SQL.\rError [1]: SQL error or missing database.\r\"" + sql +
                                        "\": no such table: tb_Nope"});

    // A statement that stops with a row instead of finishing.
    FShownErrors.clear();
    // "select 1" yields a row instead of finishing, and ExecuteSQL counts that as a failure. Its
    // context differs from that of the no-such-table error above.
    EXPECT_FALSE(ExecuteSQL("select 1"));
    ASSERT_EQ(FShownErrors.size(), 1);
    EXPECT_TRUE(FShownErrors[0].startsWith("Error executing SQL statement")) << FShownErrors[0].toStdString();
}

TEST_F(SqliteHelper, OnlyTheFirstStatementOfATextRuns)
{
    Provision();
    // Only "one" is inserted. Column on a two-statement text likewise returns only the first
    // statement's rows.
    Exec("insert into tb_Name(Title) values('one'); insert into tb_Name(Title) values('two')");
    EXPECT_EQ(Column("select Title from tb_Name; select 5"), QStringList{"one"});
}

TEST_F(SqliteHelper, WriteLockedDatabaseFailsAtOnceWithCode5)
{
    Provision();
    Exec("insert into tb_Name(Title) values('a')");
    sqlite3 *other = RawOpen(DbPath());
    // The other connection takes the write lock with an uncommitted insert. The update below fails
    // with code 5 instead of succeeding.
    ASSERT_EQ(RawExec(other, "begin immediate; insert into tb_Name(Title) values('b');"), SQLITE_OK);

    const QString sql = SqlText({" update tb_Name set ", " Title ='c'", " where id =1"});
    EXPECT_FALSE(ExecuteSQL(sql));
    EXPECT_EQ(FShownErrors, QStringList{"Error executing SQL statement.\rError [5]: The database file is locked.\r\"" +
                                        sql + "\": database is locked"});

    // Reading rows while the other side holds the file exclusively.
    ASSERT_EQ(RawExec(other, "commit"), SQLITE_OK);
    EXPECT_EQ(Column("select Title from tb_Name order by id"), (QStringList{"a", "b"})); // schema known again
    // Under an exclusive lock, even a read fails, and it fails already when the statement is
    // prepared.
    ASSERT_EQ(RawExec(other, "begin exclusive"), SQLITE_OK);
    EXPECT_EQ(Raised([] { QueryTable("select Title from tb_Name"); }),
              "Could not prepare SQL statement.\rError [5]: The database file is locked.\r"
              "\"select Title from tb_Name\": database is locked");
    // Once the other side rolls back, reads work again and still see both committed rows.
    RawExec(other, "rollback");
    sqlite3_close(other);
    EXPECT_EQ(Column("select Title from tb_Name order by id"), (QStringList{"a", "b"}));
}

TEST_F(SqliteHelper, ResultTableTypesItsColumnsAndReadsValues)
{
    Provision();
    // The declared types are INTEGER, TEXT, REAL, BLOB, INT and boolean. INT and boolean show how
    // ColumnType matches declared names.
    Exec("create table t(i INTEGER, s TEXT, r REAL, b BLOB, n INT, f boolean)");
    // SQL doubles the apostrophe and keeps the backslash literal, so the stored text is read back
    // below with one apostrophe and one backslash.
    Exec("insert into t values(7, '张三''s \\ 😀', 1.5, x'414243', 12, 1)");
    Exec("insert into t values(null, null, null, null, null, null)");

    const auto t = QueryTable(
        "select i, s, r, b, n, f, (select count(*) from t) as cnt, (select max(i) from t) AS Biggest from t");
    using T = TSQLiteTable::TColumnType;
    ASSERT_EQ(t->RowCount(), 2);
    // A table column's type comes from its declared name: REAL gives Float and BLOB gives Blob.
    EXPECT_EQ(t->ColumnType(0), T::Integer);
    EXPECT_EQ(t->ColumnType(1), T::Text);
    EXPECT_EQ(t->ColumnType(2), T::Float);
    EXPECT_EQ(t->ColumnType(3), T::Blob);
    EXPECT_EQ(t->ColumnType(4), T::Text); // only the declared names INTEGER and BOOLEAN read as integers
    EXPECT_EQ(t->ColumnType(5), T::Integer);
    EXPECT_EQ(t->ColumnType(6), T::Integer); // no declared type: the first row's storage class

    EXPECT_FALSE(t->Eof());
    EXPECT_EQ(t->GetFieldValByName("I"), "7"); // names compared ignoring case
    EXPECT_EQ(t->GetFieldValByName("s"), "张三's \\ 😀");
    EXPECT_EQ(t->GetFieldValByName("r"), "1.5");
    EXPECT_EQ(t->GetFieldValByName("biggest"), "7");
    EXPECT_EQ(t->FieldAsInteger(0), 7);
    // The REAL value 1.5 reads as integer 1, because numeric columns are accepted.
    EXPECT_EQ(t->FieldAsInteger(2), 1);
    EXPECT_EQ(Raised([&] { t->FieldAsInteger(1); }), "Not an integer or numeric field");
    // Column n holds 12 but was declared INT, which is typed Text, so FieldAsInteger refuses it.
    // The check goes by the column's type, not the value it holds.
    EXPECT_EQ(Raised([&] { t->FieldAsInteger(4); }), "Not an integer or numeric field");
    EXPECT_EQ(Raised([&] { t->GetFieldValByName("missing"); }), "Field not found in dataset: missing");

    t->Next();
    // In the all-NULL row, NULL reads as empty text.
    EXPECT_EQ(t->GetFieldValByName("i"), "");
    EXPECT_EQ(t->GetFieldValByName("s"), "");
    EXPECT_EQ(t->FieldAsInteger(0), 0);
    EXPECT_EQ(t->FieldAsInteger(1), 0); // NULL reads as 0 whatever the column's type

    t->Next();
    EXPECT_TRUE(t->Eof());
    t->Next(); // does nothing at the end
    EXPECT_TRUE(t->Eof());
    // Once past the last row, both readers raise the end-of-file message instead of returning a
    // value.
    EXPECT_EQ(Raised([&] { t->GetFieldValByName("i"); }), "Table is at End of File");
    EXPECT_EQ(Raised([&] { t->FieldAsInteger(0); }), "Table is at End of File");
}

TEST_F(SqliteHelper, EmptyResultHasNoRows)
{
    Provision();
    const auto t = QueryTable("select Title from tb_Name");
    // An empty result starts at Eof. Reading a field gives a message that names the field and the
    // empty dataset, not the end-of-file text.
    EXPECT_EQ(t->RowCount(), 0);
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(Raised([&] { t->GetFieldValByName("Title"); }), "Field Title Not found. Empty dataset");
}

TEST_F(SqliteHelper, RecordExistsFoldsAsciiLettersOnly)
{
    Provision();
    // QuotedStr doubles the apostrophe in O'Brien, so the insert succeeds.
    for (const char *title : {"abc", "ä", "O'Brien", "张三"})
        Exec(SqlText({" insert into tb_Name(Title) ", " values(" + QuotedStr(QString::fromUtf8(title)) + ")"}));

    struct Case {
        const char *value;
        bool ignoreCase;
        bool exists;
    };
    // Ignoring case folds only ASCII, so "ABC" matches "abc" but "Ä" does not match "ä". Otherwise
    // the match is exact. A trailing space or a prefix never matches, because whole values are
    // compared.
    const Case cases[] = {
        {"ABC", true, true},  {"abc", true, true},    {"ABC", false, false},   {"abc", false, true},
        {"Ä", true, false},   {"ä", true, true},      {"o'brien", true, true}, {"O'Brien", false, true},
        {"张三", true, true}, {"张三 ", true, false}, {"ab", true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RecordExists("tb_Name", "Title", QString::fromUtf8(c.value), c.ignoreCase), c.exists)
            << c.value << " ignoreCase=" << c.ignoreCase;
}

TEST_F(SqliteHelper, MaxAndNextValue)
{
    Provision();
    // An empty table gives max 0 and next 1. After sorts 1 and 3 there are only two rows, yet next
    // is 4: it is max + 1, not the row count + 1.
    EXPECT_EQ(GetMaxValue("tb_Prize", "Sort"), 0);
    EXPECT_EQ(GetNextValue("tb_Prize", "Sort"), 1);
    Exec("insert into tb_Prize(Title, Sort) values('a', 1)");
    Exec("insert into tb_Prize(Title, Sort) values('b', 3)");
    EXPECT_EQ(GetMaxValue("tb_Prize", "Sort"), 3);
    EXPECT_EQ(GetNextValue("tb_Prize", "Sort", "Data\\Data.dll"), 4);
}

namespace {

// One row of the move table, printed by its name.
struct MoveCase {
    const char *name;
    std::vector<int> sorts; // one prize per value, titled A, B, C … in this order
    // True presses the up button (MoveSortUp) and false the down button (MoveSortDown).
    bool up;
    char moved;             // the title of the prize whose button is pressed
    std::vector<int> after; // the sort values of A, B, C … afterwards
};

// gtest uses this to name a case by its name in failure output, instead of dumping its bytes.
void PrintTo(const MoveCase &c, std::ostream *os)
{
    *os << c.name;
}

class SqliteMoves : public ProgramFolderTest, public ::testing::WithParamInterface<MoveCase> {};

} // namespace

TEST_P(SqliteMoves, SwapWithTheNeighbouringValue)
{
    Provision();
    const MoveCase &c = GetParam();
    for (size_t i = 0; i < c.sorts.size(); ++i)
        Exec(QStringLiteral("insert into tb_Prize(Title, Sort) values('%1', %2)")
                 .arg(QChar('A' + int(i)))
                 .arg(c.sorts[i]));
    // On a fresh table the ids follow insertion order, so the moved title's index + 1 is its id.
    // Its current sort value is passed as text, the way a caller passes it.
    const int index = c.moved - 'A';
    const QString id = QString::number(index + 1);
    const QString sort = QString::number(c.sorts[size_t(index)]);
    if (c.up)
        MoveSortUp("tb_Prize", "Sort", id, sort);
    else
        MoveSortDown("tb_Prize", "Sort", id, sort);

    QStringList expected;
    for (int v : c.after)
        expected << QString::number(v);
    EXPECT_EQ(Column("select Sort from tb_Prize order by id"), expected);
    EXPECT_TRUE(FShownErrors.isEmpty());
}

// A trace of one case: {1, 2, 4} moving C up finds no row with 3, so only C drops to 3. Another:
// {3, 3, 4} moving A down sends every row holding 4 to 3, and only A itself to 4, so B stays at 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqliteMoves,
    ::testing::Values(MoveCase{"UpSwapsNeighbours", {1, 2, 3}, true, 'B', {2, 1, 3}},
                      MoveCase{"DownSwapsNeighbours", {1, 2, 3}, false, 'B', {1, 3, 2}},
                      MoveCase{"UpOverAGapOnlyLowers", {1, 2, 4}, true, 'C', {1, 2, 3}},
                      MoveCase{"UpAtOneDoesNothing", {1, 2}, true, 'A', {1, 2}},
                      MoveCase{"UpAtZeroDoesNothing", {0, 2}, true, 'A', {0, 2}},
                      MoveCase{"UpBelowZeroDoesNothing", {-1, 2}, true, 'A', {-1, 2}},
                      MoveCase{"DownAtMaximumDoesNothing", {1, 2}, false, 'B', {1, 2}},
                      MoveCase{"DownMovesEveryRowOfTheNextValue", {3, 3, 4}, false, 'A', {4, 3, 3}},
                      MoveCase{"UpMovesEveryRowOfThePreviousValue", {2, 2, 3}, true, 'C', {3, 3, 2}}),
    [](const ::testing::TestParamInfo<MoveCase> &p) { return std::string(p.param.name); });

TEST_F(SqliteHelper, MoveWithASortValueThatIsNoIntegerWritesNothing)
{
    Provision();
    Exec("insert into tb_Prize(Title, Sort) values('A', 1)");
    Exec("insert into tb_Prize(Title, Sort) values('B', 2)");
    // A sort text that is not an integer raises the conversion message before any statement runs,
    // so both rows keep 1 and 2.
    EXPECT_EQ(Raised([] { MoveSortUp("tb_Prize", "Sort", "2", "2x"); }), "'2x' is not a valid integer value");
    EXPECT_EQ(Raised([] { MoveSortDown("tb_Prize", "Sort", "1", ""); }), "'' is not a valid integer value");
    EXPECT_EQ(Column("select Sort from tb_Prize order by id"), (QStringList{"1", "2"}));
}

TEST_F(SqliteHelper, MoveShowsAFailedFirstStatementAndStillRunsTheSecond)
{
    Provision();
    Exec("insert into tb_Prize(Title, Sort) values('locked', 1)");
    Exec("insert into tb_Prize(Title, Sort) values('B', 2)");
    // The trigger aborts every update of the row titled 'locked'.
    Exec("create trigger keep before update on tb_Prize when old.Title = 'locked' "
         "begin select raise(abort, 'row is locked'); end");
    // The first statement tries to raise the neighbour, which holds 1, to 2, and the trigger stops
    // it, so it is shown. The second statement still lowers B to 1. The two are not one
    // transaction, so both rows end up at 1.
    MoveSortUp("tb_Prize", "Sort", "2", "2");
    ASSERT_EQ(FShownErrors.size(), 1);
    EXPECT_TRUE(FShownErrors[0].endsWith("\": row is locked")) << FShownErrors[0].toStdString();
    EXPECT_EQ(Column("select Sort from tb_Prize order by id"), (QStringList{"1", "1"}));
}
