// The paste import and the number generator without their windows: line splitting, trimming, the
// generated texts, and the two storing loops against a real database.

#include "TestSupport.h"

#include "core/data/LuckyHelper.h"
#include "core/data/SqliteHelper.h"
#include "core/people/NameLogic.h"
#include "core/people/SheetReader.h"
#include "core/people/SheetWriter.h"

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class NameLogicStore : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        Provision();
    }
    QStringList Titles() { return Column("select Title from tb_Name order by id"); }
};

struct TCounts {
    int a, b, c;
    bool operator==(const TCounts &) const = default;
};
std::ostream &operator<<(std::ostream &os, const TCounts &c)
{
    return os << '(' << c.a << ", " << c.b << ", " << c.c << ')';
}
TCounts Of(const TImportCounts &c)
{
    return {c.Saved, c.Repeated, c.Empty};
}
TCounts Of(const TNumberCounts &c)
{
    return {c.Saved, c.Repeated, c.Removed};
}

TNumberRun Range(qint64 start, qint64 end, int width = 3)
{
    TNumberRun run;
    run.Start = start;
    run.End = end;
    run.Width = width;
    run.RemoveOn = true;
    run.RemoveStr = QStringLiteral("4");
    return run;
}

} // namespace

TEST(NameLogicText, SplitsLinesAtEveryKindOfBreakWithoutAnExtraLineAtTheEnd)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {}},
        {"A", {"A"}},
        {"A\n", {"A"}},
        {"A\r\n", {"A"}},
        {"A\r", {"A"}},
        {"\n", {""}},
        {"A\n\n", {"A", ""}},
        {"A\r\nB\nC\rD", {"A", "B", "C", "D"}},
        {"A\r\n\r\nB", {"A", "", "B"}},
        {"A\n\rB", {"A", "", "B"}}, // LF CR is two breaks, CR LF one
        {QString("A") + QChar(0x2029) + "B" + QChar(0x2029), {"A", "B"}},
        // Every line break Unicode knows: VT, FF, NEL and U+2028 too (a list typed with Shift+Enter).
        {QString("张三\v李四\v王五\n赵六") + QChar(0x2028) + "钱七\n孙八",
         {"张三", "李四", "王五", "赵六", "钱七", "孙八"}},
        {QString("A\fB") + QChar(0x85) + "C", {"A", "B", "C"}},
        {" a \t\n\t", {" a \t", "\t"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.text.toStdString();
}

TEST(NameLogicText, LineCountOfADocumentMatchesTheSplitLines)
{
    // A text document has one block more than the text has breaks.
    struct Case {
        QString text;
        bool lastEmpty;
    };
    const Case cases[] = {{"", true}, {"A", false}, {"A\n", true}, {"A\n\n", true}, {"\n", true}, {"A\nB", false}};
    for (const Case &c : cases) {
        const int blocks = static_cast<int>(c.text.count('\n')) + 1;
        EXPECT_EQ(LineCountOfBlocks(blocks, c.lastEmpty), SplitLines(c.text).size()) << c.text.toStdString();
    }
}

TEST(NameLogicText, TrimsCodesUpTo32AtBothEndsOnly)
{
    struct Case {
        QString text, trimmed;
    };
    const Case cases[] = {
        {" a ", "a"},
        {" \t \t ", ""},
        {"张   三", "张   三"},
        {QString(QChar(1)) + "A\r" + QChar(31), "A"},
        {QString(QChar(0x3000)) + "李四" + QChar(0x3000), QString(QChar(0x3000)) + "李四" + QChar(0x3000)},
        {QString(QChar(0xA0)) + "x ", QString(QChar(0xA0)) + "x"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Trim(c.text), c.trimmed) << c.text.toStdString();
}

TEST(NameLogicText, ANameKeepsItsFullWidthBlanksAndLosesWhatDoesNotShow)
{
    const QChar ideographic(0x3000), nbsp(0xA0), zeroWidth(0x200B), bom(0xFEFF);
    struct Case {
        QString line, name;
    };
    const Case cases[] = {
        {QString("王五") + ideographic, QString("王五") + ideographic}, // padded to the length of the others
        {QString(ideographic) + "李四" + zeroWidth, QString(ideographic) + "李四"},
        {QString("王五 ") + ideographic + "\t", QString("王五 ") + ideographic},
        {QString(nbsp) + "x ", QString(nbsp) + "x"},
        {QString(bom) + QChar(0x80) + "赵六" + QChar(0x9F) + QChar(0x7F) + QChar(0x2060), "赵六"},
        {" 张   三\t", "张   三"},
        // Nothing but blanks of any kind: no name.
        {QString(ideographic), ""},
        {QString(" ") + ideographic + "\t" + ideographic + nbsp + zeroWidth, ""},
        {QString(nbsp) + QChar(0x2003), ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrimName(c.line), c.name) << c.line.toStdString();
}

TEST(NameLogicText, GeneratedTextPadsTheNumberBetweenTrimmedPrefixAndSuffix)
{
    struct Case {
        QString prefix;
        qint64 value;
        int width;
        QString suffix, text;
    };
    const Case cases[] = {
        {"", 7, 3, "", "007"},
        {" A ", 7, 3, "\t号 ", "A007号"},
        {"", 1000, 3, "", "1000"},
        {"", 0, 3, "", "000"},
        {"", 12, 1, "", "12"},
        {"", 5, 0, "", "5"},
        {"", -7, 3, "", "-007"},
        {"", 2147483647, 12, "", "002147483647"},
        {"", 1, 2000000000, "", QString(MaxPadWidth - 1, '0') + "1"}, // a typed width must not exhaust memory
    };
    for (const Case &c : cases)
        EXPECT_EQ(GeneratedText(c.prefix, c.value, c.width, c.suffix), c.text) << c.value << " width " << c.width;
}

TEST(NameLogicText, PreviewAndWidths)
{
    EXPECT_EQ(PreviewText("", 1, 100, 3, ""), "001 - 100");
    EXPECT_EQ(PreviewText(" No.", 1, 100, 5, " "), "No.00001 - No.00100");
    EXPECT_EQ(MinimumWidth("1000"), 4);
    EXPECT_EQ(MinimumWidth("0007"), 4); // characters of the field, not digits of the value
    EXPECT_EQ(MinimumWidth(""), 0);
    EXPECT_EQ(RunWidth(3, 1000), 4);
    EXPECT_EQ(RunWidth(5, 100), 5);
    EXPECT_EQ(DigitCount(0), 1);
    EXPECT_EQ(DigitCount(99999), 5);
    EXPECT_EQ(DigitCount(-100), 3);
}

TEST(NameLogicText, ExclusionLooksForTheDigitStringWhileSwitchedOn)
{
    struct Case {
        QString text;
        bool on;
        QString removeStr;
        bool excluded;
    };
    const Case cases[] = {
        {"013", true, "13", true},  {"113", true, "13", true},  {"135", true, "13", true},
        {"031", true, "13", false}, {"103", true, "13", false}, {"A4001", true, "4", true}, // the prefix counts
        {"004", false, "4", false},                                                         // switched off
        {"004", true, "", false}, // an empty string is contained nowhere
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsExcluded(c.text, c.on, c.removeStr), c.excluded)
            << c.text.toStdString() << " / " << c.removeStr.toStdString();
}

TEST_F(NameLogicStore, ImportCountsSavedRepeatedAndEmptyLines)
{
    struct Case {
        const char *name;
        QStringList stored, lines;
        TCounts counts;
        QStringList after;
    };
    const Case cases[] = {
        {"repeats inside the paste", {}, {"A", "", " a ", "A"}, {1, 2, 1}, {"A"}},
        {"blanks and tabs are empty", {}, {" \t ", "\t"}, {0, 0, 2}, {}},
        {"inner blanks and full-width blanks stay, control and zero-width characters at the ends go",
         {},
         {" 张   三 ", QString(QChar(0x3000)) + "李四" + QChar(0x200B), "王五", QString("王五") + QChar(0x3000),
          "王五 "},
         {4, 1, 0},
         {"张   三", QString(QChar(0x3000)) + "李四", "王五", QString("王五") + QChar(0x3000)}},
        {"lines of blanks of every kind are empty",
         {},
         {QString(QChar(0x3000)), QString(QChar(0xA0)) + QChar(0x200B), QString(QChar(0xFEFF))},
         {0, 0, 3},
         {}},
        {"a quote is stored once", {}, {"A'B", "a'b"}, {1, 1, 0}, {"A'B"}},
        {"already stored, ASCII case ignored",
         {"Tom", "张三"},
         {"TOM", "张三", "Ann"},
         {1, 2, 0},
         {"Tom", "张三", "Ann"}},
        {"nothing to import", {}, {}, {0, 0, 0}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Exec("delete from tb_Name");
        for (const QString &t : c.stored)
            Exec("insert into tb_Name(Title) values(" + QuotedStr(t) + ")");
        TImportCounts counts;
        int live = 0;
        ImportLines(c.lines, counts, [&] { ++live; });
        EXPECT_EQ(Of(counts), c.counts);
        EXPECT_EQ(live, c.lines.size()); // messages may run before every line
        EXPECT_EQ(Titles(), c.after);
        EXPECT_TRUE(FShownErrors.isEmpty());
    }
}

TEST_F(NameLogicStore, AFailedInsertCountsNowhereAndTheImportGoesOn)
{
    Exec("create trigger refuse before insert on tb_Name when new.Title = 'bad' begin select raise(abort, 'refused'); "
         "end");
    TImportCounts counts;
    ImportLines({"a", "bad", "b", "a"}, counts, nullptr);
    EXPECT_EQ(Of(counts), (TCounts{2, 1, 0}));
    EXPECT_EQ(Titles(), QStringList({"a", "b"}));
    ASSERT_EQ(FShownErrors.size(), 1);
    EXPECT_TRUE(FShownErrors[0].contains("refused")) << FShownErrors[0].toStdString();
}

TEST_F(NameLogicStore, ALineNoStatementCanHoldFailsAloneAndTheImportGoesOn)
{
    // A NUL inside a line (a paste from a binary file) or a broken surrogate cannot be stored.
    // They are counted and told about together after the run, never one box each.
    TImportCounts counts;
    ImportLines({"a", QString("x") + QChar(0) + "y", QString("z") + QChar(0xD800), "b"}, counts, nullptr);
    EXPECT_EQ(Of(counts), (TCounts{2, 0, 0}));
    EXPECT_EQ(counts.Unstorable, 2);
    EXPECT_EQ(Titles(), QStringList({"a", "b"}));
    EXPECT_TRUE(FShownErrors.isEmpty());
    EXPECT_EQ(UnstorableLinesText(2), QString("有 2 行含有无法保存的字符（文件可能是 UTF-16 编码），这些行没有导入。"));

    // In the generator the prefix decides for every number: one message, nothing stored.
    FShownErrors.clear();
    TNumberRun run;
    run.Prefix = QString("A") + QChar(0) + "B";
    TNumberCounts numbers;
    GenerateNumbers(run, numbers, nullptr);
    EXPECT_EQ(numbers.Saved + numbers.Repeated + numbers.Removed, 0);
    EXPECT_EQ(FShownErrors.size(), 1);
    EXPECT_EQ(Titles(), QStringList({"a", "b"}));
}

TEST_F(NameLogicStore, AFailingDuplicateQueryEndsTheImportAndKeepsWhatWasStored)
{
    TImportCounts counts;
    int line = 0;
    // Before the third line the table disappears (renamed, so its rows can still be read).
    auto live = [&] {
        if (++line == 3)
            Exec("alter table tb_Name rename to tb_Gone");
    };
    EXPECT_THROW(ImportLines({"a", "b", "c", "d"}, counts, live), ESQLiteException);
    EXPECT_EQ(Of(counts), (TCounts{2, 0, 0}));
    CloseDatabases(); // what a reader that did not take part in the run sees
    EXPECT_EQ(Column("select Title from tb_Gone order by id"), QStringList({"a", "b"}));
}

TEST_F(NameLogicStore, ALongImportStoresEveryLineAcrossChunkCommits)
{
    QStringList lines;
    for (int i = 0; i < 1234; ++i)
        lines << QStringLiteral("员工%1").arg(i % 1200);
    TImportCounts counts;
    ImportLines(lines, counts, nullptr);
    EXPECT_EQ(Of(counts), (TCounts{1200, 34, 0}));
    CloseDatabases();
    EXPECT_EQ(Column("select count(*) from tb_Name"), QStringList{"1200"});
}

TEST_F(NameLogicStore, GenerationCountsSavedRepeatedAndRemoved)
{
    struct Case {
        const char *name;
        QStringList stored;
        TNumberRun run;
        TCounts counts;
    };
    auto withRemove = [](TNumberRun run, bool on, const QString &removeStr) {
        run.RemoveOn = on;
        run.RemoveStr = removeStr;
        return run;
    };
    auto withPrefix = [](TNumberRun run, const QString &prefix) {
        run.Prefix = prefix;
        return run;
    };
    const Case cases[] = {
        {"defaults on an empty list", {}, Range(1, 100), {81, 0, 19}},
        {"a stored number with the digit is repeated, not removed", {"014", "007"}, Range(1, 20), {17, 2, 1}},
        {"prefix A4 with exclusion 4", {}, withPrefix(Range(1, 100), "A4"), {0, 0, 100}},
        {"exclusion switched off", {}, withRemove(Range(1, 100), false, "4"), {100, 0, 0}},
        {"exclusion string empty", {}, withRemove(Range(1, 100), true, ""), {100, 0, 0}},
        {"start above end", {}, Range(5, 3), {0, 0, 0}},
        {"one number", {}, Range(3, 3), {1, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Exec("delete from tb_Name");
        for (const QString &t : c.stored)
            Exec("insert into tb_Name(Title) values(" + QuotedStr(t) + ")");
        TNumberCounts counts;
        int live = 0;
        GenerateNumbers(c.run, counts, [&] { ++live; });
        EXPECT_EQ(Of(counts), c.counts);
        EXPECT_EQ(live, std::max<qint64>(0, c.run.End - c.run.Start + 1));
        EXPECT_EQ(Titles().size(), c.stored.size() + c.counts.a);
    }
}

TEST_F(NameLogicStore, DefaultsTwiceThenTheDigitStringThirteen)
{
    TNumberCounts first, second;
    GenerateNumbers(Range(1, 100), first, nullptr);
    GenerateNumbers(Range(1, 100), second, nullptr);
    EXPECT_EQ(Of(first), (TCounts{81, 0, 19}));
    EXPECT_EQ(Of(second), (TCounts{0, 81, 19}));
    const QStringList stored = Titles();
    EXPECT_EQ(stored.first(), "001");
    EXPECT_EQ(stored.last(), "100");
    EXPECT_TRUE(stored.filter("4").isEmpty());

    Exec("delete from tb_Name");
    TNumberRun run = Range(1, 200);
    run.RemoveStr = QStringLiteral("13");
    TNumberCounts counts;
    GenerateNumbers(run, counts, nullptr);
    EXPECT_EQ(Of(counts), (TCounts{188, 0, 12}));
    const QStringList titles = Titles();
    for (const char *left : {"013", "113", "130", "135", "139"})
        EXPECT_FALSE(titles.contains(left)) << left;
    EXPECT_TRUE(titles.contains("031"));
    EXPECT_TRUE(titles.contains("103"));
    EXPECT_TRUE(titles.contains("140"));
}

namespace {

// Another process reading the database: it holds its read lock for `holdMs`, then ends; with no time
// given it holds it until it is killed. Returns its pid once the lock is held.
pid_t HoldReadLock(const QString &dbPath, int holdMs = -1)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        sqlite3 *db = RawOpen(dbPath);
        RawExec(db, "BEGIN; SELECT count(*) FROM tb_Name;");
        (void)!::write(ready[1], "x", 1);
        if (holdMs < 0)
            for (;;)
                ::pause();
        ::usleep(holdMs * 1000);
        ::_exit(0);
    }
    char c;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    return child;
}

QStringList Lines(int count, const QString &prefix)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << prefix + QString::number(i);
    return lines;
}

} // namespace

// A reader in another process holds its lock while the import commits: a passing lock is waited for; one
// that outlasts the wait and a second try leaves the rows unsaved, and the counters say so instead of
// counting them as saved.
TEST_F(NameLogicStore, ACommitMeetingAnotherProcesssLockWaitsOrReportsWhatWasLost)
{
    CloseDatabases(); // the busy wait is set when a connection opens
    SetBusyTimeout(5000);
    pid_t reader = HoldReadLock(DbPath(), 400);
    TImportCounts counts;
    ImportLines(Lines(300, "甲"), counts, nullptr);
    ::waitpid(reader, nullptr, 0);
    EXPECT_EQ(counts.Saved, 300);
    EXPECT_EQ(counts.Lost, 0);
    EXPECT_EQ(Titles().size(), 300);
    EXPECT_TRUE(FShownErrors.isEmpty());

    CloseDatabases();
    SetBusyTimeout(100);
    reader = HoldReadLock(DbPath()); // however long the 300 rows take
    counts = {};
    ImportLines(Lines(300, "乙"), counts, nullptr);
    ::kill(reader, SIGKILL);
    ::waitpid(reader, nullptr, 0);
    SetBusyTimeout(5000);
    EXPECT_EQ(counts.Saved + counts.Lost, 300);
    EXPECT_EQ(counts.Lost, 300);
    EXPECT_EQ(Titles().size(), 300 + counts.Saved); // what the counters say is what the file holds
    EXPECT_FALSE(FShownErrors.isEmpty());
    EXPECT_FALSE(ImportLostText(counts.Lost).isEmpty());
    CloseDatabases();
}

// A full disk in the middle of a long import (the process may write only so much): whatever the engine
// did with the failing transaction, the rows counted as saved are exactly the rows in the file.
TEST_F(NameLogicStore, AFullDiskNeverLeavesRowsCountedThatAreNotSaved)
{
    CloseDatabases();
    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{256 * 1024, 256 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        SetSqlErrorDisplay([](const QString &) {});
        TImportCounts counts;
        ImportLines(Lines(20000, QString(60, QChar(0x4E00))), counts, nullptr);
        const int out[2] = {counts.Saved, counts.Lost};
        (void)!::write(result[1], out, sizeof out);
        ::_exit(0);
    }
    int out[2] = {-1, -1};
    ASSERT_EQ(::read(result[0], out, sizeof out), static_cast<ssize_t>(sizeof out));
    ::waitpid(child, nullptr, 0);
    EXPECT_LT(out[0], 20000); // the disk did fill up
    EXPECT_EQ(Column("pragma integrity_check"), QStringList{"ok"});
    EXPECT_EQ(Titles().size(), out[0]) << "lost " << out[1];
}

namespace {

TImportPerson Person(const QString &name, const QString &workId = {}, const QString &group = {}, bool leftOut = false)
{
    return {name, workId, group, leftOut};
}

// Each participant as "name|work number|group|mark" (an empty mark for none), in the order stored.
QStringList StoredPeople()
{
    QStringList people;
    for (auto t = QueryTable("select n.Title, ifnull(i.WorkID, ''), ifnull(i.GroupName, ''), ifnull(i.LeftOut, 0)"
                             " from tb_Name n left join tb_NameInfo i on i.NameID = n.id order by n.id");
         !t->Eof(); t->Next())
        people << QStringList{t->FieldAsString(0), t->FieldAsString(1), t->FieldAsString(2),
                              t->FieldAsInteger(3) ? QStringLiteral("不参加") : QString()}
                      .join('|');
    return people;
}

} // namespace

TEST(NameLogicText, APastedLineIsANameOrNameGroupAndWorkNumber)
{
    struct Case {
        QString line;
        QString name, group, workId;
    };
    const Case cases[] = {
        {"张三", "张三", "", ""},
        {" 张   三 ", " 张   三 ", "", ""}, // trimmed later, as it always was
        {"张伟\t研发部\t1001", "张伟", "研发部", "1001"},
        {"张伟\t\t1001", "张伟", "", "1001"},
        {"李四\t市场部", "李四", "市场部", ""},
        {"  \t", "  ", "", ""},
    };
    for (const Case &c : cases) {
        const TImportPerson p = PastedPerson(c.line);
        EXPECT_EQ(QStringList({p.name, p.group, p.workId}), QStringList({c.name, c.group, c.workId}))
            << c.line.toStdString();
    }
}

TEST(NameLogicText, ALeftOutColumnMarksOnlyWhatSaysSo)
{
    for (const char *yes : {"1", "是", "yes", "YES", " Y ", "TRUE", "不参加", "√"})
        EXPECT_TRUE(IsLeftOutMark(QString::fromUtf8(yes))) << yes;
    for (const char *no : {"", "0", "否", "no", "参加", "FALSE", "2"})
        EXPECT_FALSE(IsLeftOutMark(QString::fromUtf8(no))) << no;
}

// Work numbers decide who is one person; names stay unique, namesakes carry their work number.
TEST_F(NameLogicStore, AWorkNumberIsOnePersonAndNamesakesCarryTheirWorkNumbers)
{
    struct Case {
        const char *what;
        QList<TImportPerson> earlier; // imported before
        QList<TImportPerson> people;
        TCounts counts; // saved, repeated, empty
        QStringList stored;
    };
    const Case cases[] = {
        {"the same work number twice",
         {},
         {Person("张三", "1001", "研发部"), Person("张三丰", "1001", "市场部"), Person("李四", "1002")},
         {2, 1, 0},
         {"张三|1001|研发部|", "李四|1002||"}},
        {"two 张伟 with different work numbers",
         {},
         {Person("张伟", "1001", "研发部"), Person("王五"), Person("张伟", "1002", "市场部", true)},
         {3, 0, 0},
         {"张伟(1001)|1001|研发部|", "王五|||", "张伟(1002)|1002|市场部|不参加"}},
        {"a 张伟 with another work number on the list already keeps the name",
         {Person("张伟", "1001")},
         {Person("张伟", "1002", "市场部")},
         {1, 0, 0},
         {"张伟|1001||", "张伟(1002)|1002|市场部|"}},
        {"a plain 张伟 on the list is the same person: the list imported again with work numbers",
         {Person("张伟"), Person("李娜")},
         {Person("张伟", "1001", "研发部"), Person("李娜", "1002"), Person("王芳", "1003")},
         {1, 2, 0},
         {"张伟|||", "李娜|||", "王芳|1003||"}},
        {"a work number met again in the run",
         {},
         {Person("赵六", "2001"), Person(" "), Person("赵六", "2001"), Person("赵六")},
         {1, 2, 1},
         {"赵六|2001||"}},
        {"names without work numbers as always",
         {Person("Tom")},
         {Person("tom"), Person("Ann", "", "", true), Person("Ann")},
         {1, 2, 0},
         {"Tom|||", "Ann|||不参加"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Exec("delete from tb_Name");
        TImportCounts before;
        ImportPeople(c.earlier, before, nullptr);
        TImportCounts counts;
        ImportPeople(c.people, counts, nullptr);
        EXPECT_EQ(Of(counts), c.counts);
        EXPECT_EQ(StoredPeople(), c.stored);
    }
    // A later import of the same work number, under any name, is the same person again.
    TImportCounts again;
    ImportPeople({Person("Ann", "2001")}, again, nullptr);
    EXPECT_EQ(Of(again), (TCounts{0, 1, 0})); // the plain Ann on the list
    ImportPeople({Person("Bob", "2001")}, again, nullptr);
    EXPECT_EQ(Of(again), (TCounts{1, 1, 0}));
    ImportPeople({Person("Bobby", "2001")}, again, nullptr);
    EXPECT_EQ(Of(again), (TCounts{1, 2, 0}));
}

// A workbook with 姓名/工号/部门/不参加 columns under a title line, made with the program's own writer:
// the columns are found by their titles and every row's person is stored with them.
TEST_F(NameLogicStore, AWorkbookWithWorkNumberGroupAndLeftOutColumnsImportsThem)
{
    const QString path = Dir() + "名单.xlsx";
    WriteXlsx(path, {"序号", "姓名", "部门", "工号", "不参加"},
              {{"1", "张伟", "研发部", "1001", ""},
               {"2", "李娜", "市场部", "1002", "是"},
               {"3", "张伟", "市场部", "1003", "0"},
               {"4", "王芳", "", "", "1"},
               {"5", "李娜", "市场部", "1002", ""}});
    const TSheetRows rows = ReadSheetFile(path);
    const qsizetype first = GuessFirstRow(rows);
    ASSERT_TRUE(LooksLikeHeader(rows[first]));
    const TColumnRoles roles = GuessColumnRoles(rows, true, first);
    EXPECT_EQ(roles.nameColumns, QList<int>{1});
    EXPECT_EQ(QList<int>({roles.workId, roles.group, roles.leftOut}), QList<int>({3, 2, 4}));

    TImportCounts counts;
    ImportPeople(PeopleFromRows(rows, roles, true, first), counts, nullptr);
    EXPECT_EQ(Of(counts), (TCounts{4, 1, 0}));
    EXPECT_EQ(StoredPeople(), QStringList({"张伟(1001)|1001|研发部|", "李娜|1002|市场部|不参加",
                                           "张伟(1003)|1003|市场部|", "王芳|||不参加"}));
}
