/*
 * Tests the settings helpers that read and write an INI file below the program folder, and the
 * text form of colours. Each fixture test puts exact bytes in place with SetFile, calls a Read or
 * Write function with ConfigName, then compares the raw file bytes and the Data folder's listing
 * with what is expected. Most tests walk a table of cases, and SCOPED_TRACE names the failing one.
 * Before any of this, SetUp has to create the Data folder, because writes are refused without it.
 * The colour tests need no folder and use a plain TEST.
 */
#include "core/settings/IniHelper.h"

#include "TestSupport.h"
#include "core/common/Convert.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The name every caller passes; it resolves below the program folder.
const QString ConfigName = QStringLiteral("Data\\Config.ini");
// Every case writes a "[Main]" header and expects reads through this name to find it, so the
// section name has to match "Main" regardless of ASCII case.
const QString Main = QString::fromLatin1(IniSettings::Section);

// Builds on the program-folder fixture, so each test gets a folder of its own that the relative
// ConfigName resolves against.
class IniHelperTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Runs after the base SetUp, which provides Dir(). Without this folder every write would
        // be refused, as MissingDataFolderRefusesWrites shows.
        ASSERT_TRUE(QDir().mkpath(DataDir()));
    }

    // Dir() is joined without a separator, so it is expected to end in one.
    QString DataDir() const { return Dir() + "Data"; }
    QString ConfigPath() const { return Dir() + "Data/Config.ini"; }

    // Puts the file in place as these bytes; nullopt removes it.
    void SetFile(const std::optional<QByteArray> &bytes)
    {
        // Removing the file first means that nullopt leaves no file and that the bytes written
        // next are the whole file. Removing a file that is not there simply does nothing.
        QFile::remove(ConfigPath());
        if (!bytes)
            return;
        QFile file(ConfigPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Asserting the full size means a short write stops the test instead of feeding a
        // truncated file to the reader.
        ASSERT_EQ(file.write(*bytes), bytes->size());
    }

    QByteArray FileBytes() const
    {
        QFile file(ConfigPath());
        // The marker text differs from every expected content, the empty file included, so a
        // missing file can never pass as a match.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }

    // What the Data folder holds: a side file left behind by a write would show up here.
    QStringList DataEntries() const
    {
        // Hidden entries are listed too, so a dot-prefixed temporary or lock file left behind by a
        // write makes the list differ from {"Config.ini"}.
        return QDir(DataDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

// Converting to std::string lets gtest print UTF-8 text readably when a comparison fails.
std::string Str(const QString &s)
{
    return s.toStdString();
}

// --- Reading ---------------------------------------------------------------------------------------

TEST_F(IniHelperTest, ReadsTextValues)
{
    // The default is text that no case stores, so "key missing" and "key present but empty" give
    // different results.
    const QString def = QStringLiteral("<default>");
    struct Case {
        const char *what;
        const char *file;
        const char *expected; // nullptr: the reader's default
    };
    const Case cases[] = {
        {"plain", "[Main]\nMainTitle=Hello\n", "Hello"},
        {"section and key in other ASCII case", "[mAIN]\nmaintitle=Hello\n", "Hello"},
        {"blanks around key and value", "[Main]\n \tMainTitle \t=  Hello World \t\n", "Hello World"},
        {"blanks around the section line", "  [ Main ]  \nMainTitle=Hello\n", "Hello"},
        {"CRLF lines", "[Main]\r\nMainTitle=Hello\r\n", "Hello"},
        {"last line without line break", "[Main]\nMainTitle=Hello", "Hello"},
        {"text after the first =", "[Main]\nMainTitle=a=b\n", "a=b"},
        {"double quotes removed", "[Main]\nMainTitle=\" Hi \"\n", " Hi "},
        {"single quotes removed", "[Main]\nMainTitle= 'Hi' \n", "Hi"},
        {"one pair of quotes only", "[Main]\nMainTitle=\"\"Hi\"\"\n", "\"Hi\""},
        {"unmatched quotes kept", "[Main]\nMainTitle=\"Hi'\n", "\"Hi'"},
        {"quote inside kept", "[Main]\nMainTitle=\"Hi\" there\n", "\"Hi\" there"},
        {"a lone quote kept", "[Main]\nMainTitle=\"\n", "\""},
        {"empty value is not the default", "[Main]\nMainTitle=\n", ""},
        {"empty quotes give empty text", "[Main]\nMainTitle=\"\"\n", ""},
        {"other white space is part of the value", "[Main]\nMainTitle=\u3000标题\u3000\n", "\u3000标题\u3000"},
        {"Chinese", "[Main]\nMainTitle=澜岳抽奖软件\n", "澜岳抽奖软件"},
        {"missing key", "[Main]\nSubTitle=Hello\n", nullptr},
        {"key name is a prefix of another", "[Main]\nMainTitleFont=Tahoma\n", nullptr},
        {"only in another section", "[Other]\nMainTitle=Hello\n[Main]\nSubTitle=x\n", nullptr},
        {"before any section", "MainTitle=Hello\n[Main]\n", nullptr},
        {"section after another one", "[Other]\nMainTitle=No\n[Main]\nMainTitle=Yes\n", "Yes"},
        {"section name is a prefix", "[Main2]\nMainTitle=No\n", nullptr},
        {"first matching key wins", "[Main]\nMainTitle=first\nMAINTITLE=second\n", "first"},
        {"lines without = ignored", "[Main]\nMainTitle\n; note\nMainTitle=Hello\n", "Hello"},
        {"section given twice", "[Main]\nA=1\n[Other]\nB=2\n[Main]\nMainTitle=Hello\n", "Hello"},
        {"empty file", "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetFile(QByteArray(c.file));
        // A null expected value stands for the default, which is what the missing-key,
        // wrong-section and prefix cases expect.
        const QString expected = c.expected ? QString::fromUtf8(c.expected) : def;
        // The key is always looked up as "MainTitle". The table varies the file's casing, spacing,
        // quoting, line endings and section layout around it.
        EXPECT_EQ(Str(ReadIniString(Main, QStringLiteral("MainTitle"), def, ConfigName)), Str(expected));
    }
}

// Shows how integers parse and how booleans follow from them. An integer that does not parse gives
// the default 35.
TEST_F(IniHelperTest, ReadsIntegersAndBooleans)
{
    struct Case {
        const char *line;            // nullptr: no such key
        int32_t integer;             // read with the default 35
        std::optional<bool> boolean; // nullopt: the reader's default
    };
    const Case cases[] = {
        {"Value=40", 40, true},
        {"Value= 40 ", 40, true},
        {"Value=-7", -7, true},
        {"Value=+3", 3, true},
        {"Value=$1F", 31, true},
        {"Value=0x1f", 31, true},
        {"Value='12'", 12, true},
        {"Value=0", 0, false},
        {"Value=1", 1, true},
        {"Value=2", 2, true},
        {"Value=-1", -1, true},
        {"Value=35pt", 35, std::nullopt},
        {"Value=4 0", 35, std::nullopt},
        {"Value=yes", 35, std::nullopt},
        {"Value=true", 35, std::nullopt},
        {"Value=", 35, std::nullopt},
        {"Value=99999999999", 35, std::nullopt},
        {nullptr, 35, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line ? c.line : "no key");
        // With no line the section still exists and holds "Other=1", so the fallback comes from a
        // missing key and not from a missing section.
        SetFile("[Main]\n" + QByteArray(c.line ? c.line : "Other=1") + "\n");
        // The lookup uses "value" in lower case against a stored "Value", which checks that key
        // matching ignores case for numbers too.
        EXPECT_EQ(ReadIniInteger(Main, QStringLiteral("value"), 35, ConfigName), c.integer);
        // Reading with both defaults shows when a default was used. For example, "Value=2" gives
        // true under both, so any nonzero integer is true, while "Value=35pt" gives true then
        // false, so it fell back.
        EXPECT_EQ(ReadIniBool(Main, QStringLiteral("value"), true, ConfigName), c.boolean.value_or(true));
        EXPECT_EQ(ReadIniBool(Main, QStringLiteral("value"), false, ConfigName), c.boolean.value_or(false));
    }
}

// The cut happens at 2047 UTF-16 units, after the surrounding quotes are removed.
TEST_F(IniHelperTest, ReadsAtMost2047CharactersWithoutSplittingAPair)
{
    // The emoji is a surrogate pair, so a cut between its halves would leave a broken character.
    const QString emoji = QStringLiteral("😀"); // two UTF-16 units
    struct Case {
        const char *what;
        QString stored;
        QString expected;
    };
    // 2046 'a' plus the emoji fill units 2047 and 2048, which crosses the limit, so the whole pair
    // goes. 2045 'a' plus the pair end exactly at unit 2047, so the pair stays.
    const Case cases[] = {
        {"exactly 2047", QString(2047, 'a'), QString(2047, 'a')},
        {"longer", QString(3000, 'a'), QString(2047, 'a')},
        {"quotes removed before the cut", '"' + QString(2047, 'a') + '"', QString(2047, 'a')},
        {"pair across the limit dropped", QString(2046, 'a') + emoji + 'b', QString(2046, 'a')},
        {"pair ending at the limit kept", QString(2045, 'a') + emoji + 'b', QString(2045, 'a') + emoji},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetFile(("[Main]\nMainTitle=" + c.stored + "\n").toUtf8());
        EXPECT_EQ(ReadIniString(Main, QStringLiteral("MainTitle"), QString(), ConfigName), c.expected);
    }
}

// Each encoding is read, then written to, and the test checks which of the untouched bytes
// survive.
TEST_F(IniHelperTest, ReadsOtherEncodings)
{
    const QString text = QStringLiteral("[Main]\r\nSubTitle=抽奖仪式\r\nMainTitle=澜岳抽奖软件\r\n");
    QStringEncoder utf16(QStringConverter::Utf16LE);
    QStringEncoder gb18030("GB18030");
    // GB18030 is not available in every Qt build, so the test stops here rather than comparing
    // against empty bytes.
    ASSERT_TRUE(gb18030.isValid());
    const QByteArray written = QStringLiteral("MainTitle=新标题\r\n").toUtf8();
    struct Case {
        const char *what;
        QByteArray bytes;
        // Only the UTF-16 case changes bytes it did not write: the whole file comes back as UTF-8
        // without a BOM. The UTF-8 BOM and the GB18030 SubTitle line stay as they were.
        QByteArray after; // a write changes its own line, in UTF-8; the others go back byte for byte
    };
    const Case cases[] = {
        {"UTF-8", text.toUtf8(), "[Main]\r\n" + QStringLiteral("SubTitle=抽奖仪式\r\n").toUtf8() + written},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + text.toUtf8(),
         "\xEF\xBB\xBF[Main]\r\n" + QStringLiteral("SubTitle=抽奖仪式\r\n").toUtf8() + written},
        // UTF-16 is read whole and written back as UTF-8.
        {"UTF-16LE with BOM", "\xFF\xFE" + QByteArray(utf16(text)),
         "[Main]\r\n" + QStringLiteral("SubTitle=抽奖仪式\r\n").toUtf8() + written},
        {"GB18030", QByteArray(gb18030(text)),
         "[Main]\r\n" + QByteArray(gb18030(QStringLiteral("SubTitle=抽奖仪式\r\n"))) + written},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetFile(c.bytes);
        EXPECT_EQ(Str(ReadIniString(Main, QStringLiteral("MainTitle"), QString(), ConfigName)), "澜岳抽奖软件");
        // The written value replaces MainTitle in place, and the new line is UTF-8 whatever the
        // file held before.
        ASSERT_TRUE(WriteIniString(Main, QStringLiteral("MainTitle"), QStringLiteral("新标题"), ConfigName));
        EXPECT_EQ(FileBytes(), c.after);
        // Reading SubTitle after the write checks that the lines left alone still decode in their
        // original encoding.
        EXPECT_EQ(Str(ReadIniString(Main, QStringLiteral("SubTitle"), QString(), ConfigName)), "抽奖仪式");
    }
}

// One line saved by another editor in the Chinese code page garbles nothing else, and a write keeps it
// and every other line it does not change byte for byte.
TEST_F(IniHelperTest, ALineInAnotherEncodingGarblesNoOtherLine)
{
    QStringEncoder gb18030("GB18030");
    const QByteArray gbLine = gb18030(QStringLiteral("SubTitle=抽奖仪式\n"));
    // A file that is mostly UTF-8 with one GB18030 line in the middle, so it is valid as neither
    // encoding as a whole.
    const QByteArray before = "[Main]\n" + QStringLiteral("MainTitle=澜岳抽奖软件\n").toUtf8() + gbLine +
                              QStringLiteral("LuckyFont=宋体\n").toUtf8();
    SetFile(before);
    EXPECT_EQ(Str(ReadIniString(Main, QStringLiteral("MainTitle"), QString(), ConfigName)), "澜岳抽奖软件");
    EXPECT_EQ(Str(ReadIniString(Main, QStringLiteral("SubTitle"), QString(), ConfigName)), "抽奖仪式");
    ASSERT_TRUE(WriteIniString(Main, QStringLiteral("LuckyFontSize"), QStringLiteral("30"), ConfigName));
    // The new key is appended after the section's last line, and everything before it comes back
    // unchanged.
    EXPECT_EQ(FileBytes(), before + "LuckyFontSize=30\n");
    EXPECT_EQ(Str(ReadIniString(Main, QStringLiteral("MainTitle"), QString(), ConfigName)), "澜岳抽奖软件");
}

// A key added after a last line without a line break: that line only gains the file's line break, its
// bytes stay as they were (here in the Chinese code page), whether the key joins its section or a new one.
TEST_F(IniHelperTest, ALastLineWithoutALineBreakKeepsItsBytesWhenAKeyFollowsIt)
{
    QStringEncoder gb18030("GB18030");
    ASSERT_TRUE(gb18030.isValid());
    // The last line has no line break and is in GB18030.
    const QByteArray gbTitle = gb18030(QStringLiteral("MainTitle=澜岳抽奖软件"));
    struct Case {
        const char *what;
        QByteArray before;
        const char *section;
        QByteArray after;
    };
    // The file's line break style decides the break added after the old last line: CR LF in the
    // first and third cases, LF in the second.
    const Case cases[] = {
        {"into its section, CR LF", "[Main]\r\n" + gbTitle, "Main",
         "[Main]\r\n" + gbTitle + "\r\nLuckyFontSize=30\r\n"},
        {"into its section, LF", "[Main]\n" + gbTitle, "Main", "[Main]\n" + gbTitle + "\nLuckyFontSize=30\n"},
        {"into a new section", "[Main]\r\n" + gbTitle, "Other",
         "[Main]\r\n" + gbTitle + "\r\n[Other]\r\nLuckyFontSize=30\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetFile(c.before);
        ASSERT_TRUE(WriteIniString(QString::fromLatin1(c.section), QStringLiteral("LuckyFontSize"),
                                   QStringLiteral("30"), ConfigName));
        EXPECT_EQ(FileBytes(), c.after);
        // Reading the GB18030 title back checks that adding the break did not re-encode that line.
        EXPECT_EQ(Str(ReadIniString(Main, QStringLiteral("MainTitle"), QString(), ConfigName)), "澜岳抽奖软件");
    }
}

// A value holding a broken UTF-16 character cannot be written as it is: it is refused, like the database
// refuses it, instead of coming back altered.
TEST_F(IniHelperTest, AValueWithALoneSurrogateIsRefused)
{
    SetFile("[Main]\nMainTitle=a\n");
    // A lone high surrogate at the end of the value.
    EXPECT_FALSE(WriteIniString(Main, QStringLiteral("MainTitle"), QStringLiteral("x") + QChar(0xD800), ConfigName));
    // A lone low surrogate at the start of the value.
    EXPECT_FALSE(WriteIniString(Main, QStringLiteral("MainTitle"), QString(QChar(0xDC00)) + "y", ConfigName));
    // Both refusals leave the file byte for byte as it was.
    EXPECT_EQ(FileBytes(), QByteArray("[Main]\nMainTitle=a\n"));
    // A properly paired surrogate is accepted and reads back unchanged.
    EXPECT_TRUE(WriteIniString(Main, QStringLiteral("MainTitle"), QStringLiteral("😀"), ConfigName));
    EXPECT_EQ(ReadIniString(Main, QStringLiteral("MainTitle"), QString(), ConfigName), QStringLiteral("😀"));
}

// Two processes writing keys of their own into one file at the same time: every write reported as done
// is in the file afterwards.
TEST_F(IniHelperTest, TwoWritersNeverLoseEachOthersKeys)
{
    // The section exists from the start, so every write by either child adds a key to it.
    SetFile("[Main]\n");
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        // Each child writes 200 keys with names of its own and exits with the number of refused
        // writes. At most 200 fits in an exit status, which holds values up to 255.
        writers[w] = ::fork();
        ASSERT_GE(writers[w], 0);
        // Only the child enters this branch. The parent goes on to fork the second writer, so the
        // two children run at the same time.
        if (writers[w] == 0) {
            int refused = 0;
            for (int i = 0; i < 200; ++i) {
                if (!WriteIniString(Main, QStringLiteral("W%1K%2").arg(w).arg(i), QString::number(i), ConfigName))
                    ++refused;
            }
            ::_exit(refused);
        }
    }
    int refused = 0;
    for (pid_t writer : writers) {
        int status = 0;
        // Waits for each child specifically and requires a normal exit, so a crash counts as a
        // failure and not as zero refusals.
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFEXITED(status));
        refused += WEXITSTATUS(status);
    }
    EXPECT_EQ(refused, 0);
    // All 400 keys must be present with their own values: a write that reported success must not
    // have been overwritten by the other process reading an older copy.
    for (int w = 0; w < 2; ++w) {
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(ReadIniString(Main, QStringLiteral("W%1K%2").arg(w).arg(i), QString(), ConfigName),
                      QString::number(i))
                << "writer " << w << " key " << i;
    }
}

// --- Writing ---------------------------------------------------------------------------------------

TEST_F(IniHelperTest, WritesIntoTheFile)
{
    struct Case {
        const char *what;
        const char *before; // nullptr: no file
        const char *value;
        const char *after;
    };
    // Every case writes MainTitle=value into Main. The cases cover creating the file, replacing a
    // value while keeping the stored key spelling and blanks, appending to a section, and adding a
    // new section at the end.
    const Case cases[] = {
        {"new file", nullptr, "Hi", "[Main]\nMainTitle=Hi\n"},
        {"empty file", "", "Hi", "[Main]\nMainTitle=Hi\n"},
        {"replaced in place, stored spelling kept", "; note\n[main]\r\nmaintitle = old \nSubTitle=x\n", "Hi",
         "; note\n[main]\r\nmaintitle = Hi\nSubTitle=x\n"},
        {"only the first of two replaced", "[Main]\nMainTitle=a\nMAINTITLE=b\n", "Hi",
         "[Main]\nMainTitle=Hi\nMAINTITLE=b\n"},
        {"empty value", "[Main]\nMainTitle=old\n", "", "[Main]\nMainTitle=\n"},
        {"CRLF kept on replace", "[Main]\r\nMainTitle=old\r\nB=2\r\n", "Hi", "[Main]\r\nMainTitle=Hi\r\nB=2\r\n"},
        {"added after the section's last line", "[Main]\nA=1\n\n[Other]\nB=2\n", "Hi",
         "[Main]\nA=1\nMainTitle=Hi\n\n[Other]\nB=2\n"},
        {"added to an empty section", "[Main]\n\n[Other]\nB=2\n", "Hi", "[Main]\nMainTitle=Hi\n\n[Other]\nB=2\n"},
        {"added with the file's CRLF", "[Main]\r\nA=1\r\n", "Hi", "[Main]\r\nA=1\r\nMainTitle=Hi\r\n"},
        {"added after a last line without break", "[Main]\nA=1", "Hi", "[Main]\nA=1\nMainTitle=Hi\n"},
        {"same key of another section untouched", "[Other]\nMainTitle=o\n[Main]\nA=1\n", "Hi",
         "[Other]\nMainTitle=o\n[Main]\nA=1\nMainTitle=Hi\n"},
        {"section added at the end", "[Other]\nB=2\n\n", "Hi", "[Other]\nB=2\n\n[Main]\nMainTitle=Hi\n"},
        {"section added after a last line without break", "[Other]\r\nB=2", "Hi",
         "[Other]\r\nB=2\r\n[Main]\r\nMainTitle=Hi\r\n"},
        {"other lines kept as they are", "junk without equals \t\n[Main]\n  odd  line\t\nMainTitle=x\n;c=1\n", "澜岳",
         "junk without equals \t\n[Main]\n  odd  line\t\nMainTitle=澜岳\n;c=1\n"},
        {"value with = and quotes", nullptr, "a=\"b\"", "[Main]\nMainTitle=a=\"b\"\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Null means start with no file at all, which differs from an empty file. Both cases still
        // produce the same result.
        SetFile(c.before ? std::optional<QByteArray>(c.before) : std::nullopt);
        EXPECT_TRUE(WriteIniString(Main, QStringLiteral("MainTitle"), QString::fromUtf8(c.value), ConfigName));
        EXPECT_EQ(FileBytes().toStdString(), c.after);
        // Only the settings file remains afterwards, so no temporary or backup file is left
        // behind.
        EXPECT_EQ(DataEntries(), QStringList{"Config.ini"});
    }
}

TEST_F(IniHelperTest, WritesBooleansAsDigits)
{
    // A boolean is stored as 0 or 1 and reads back as its value whichever default is passed.
    ASSERT_TRUE(WriteIniBool(Main, QStringLiteral("NotAllowRepeat"), false, ConfigName));
    EXPECT_EQ(FileBytes().toStdString(), "[Main]\nNotAllowRepeat=0\n");
    EXPECT_FALSE(ReadIniBool(Main, QStringLiteral("NotAllowRepeat"), true, ConfigName));
    ASSERT_TRUE(WriteIniBool(Main, QStringLiteral("NotAllowRepeat"), true, ConfigName));
    EXPECT_EQ(FileBytes().toStdString(), "[Main]\nNotAllowRepeat=1\n");
    EXPECT_TRUE(ReadIniBool(Main, QStringLiteral("NotAllowRepeat"), false, ConfigName));
}

TEST_F(IniHelperTest, ChineseTextRoundTrip)
{
    // An em dash and a surrogate-pair emoji as well as Chinese text, to test the full UTF-8 round
    // trip.
    const QString title = QStringLiteral("澜岳抽奖软件 — 2018 😀");
    ASSERT_TRUE(WriteIniString(Main, QStringLiteral("MainTitle"), title, ConfigName));
    ASSERT_TRUE(WriteIniString(Main, QStringLiteral("MainTitleFont"), QStringLiteral("宋体"), ConfigName));
    EXPECT_EQ(ReadIniString(Main, QStringLiteral("MainTitle"), QString(), ConfigName), title);
    // Looked up in upper case, which still finds the key written as "MainTitleFont".
    EXPECT_EQ(ReadIniString(Main, QStringLiteral("MAINTITLEFONT"), QString(), ConfigName), QStringLiteral("宋体"));
    // A new file is UTF-8 without a BOM and starts with LF lines, and keys appear in the order
    // they were written.
    EXPECT_EQ(FileBytes(), ("[Main]\nMainTitle=" + title + "\nMainTitleFont=宋体\n").toUtf8());
}

TEST_F(IniHelperTest, RefusesTextsThatWouldBreakTheFile)
{
    const QByteArray before = "[Main]\nMainTitle=old\n";
    struct Case {
        const char *what;
        QString section;
        QString key;
        QString value;
    };
    // Each text would either add or split lines, or change how the section or key parses. The file
    // has to stay untouched and no side file may appear.
    const Case cases[] = {
        {"LF in value", Main, "MainTitle", "a\n[Main]\nNotAllowRepeat=0"},
        {"CR in value", Main, "MainTitle", "a\rb"},
        {"NUL in value", Main, "MainTitle", QString("a") + QChar(0) + "b"},
        {"LF in key", Main, "Main\nTitle", "x"},
        {"CR in key", Main, "Main\rTitle", "x"},
        {"= in key", Main, "MainTitle=x", "y"},
        {"key starting with [", Main, "[Other]", "x"},
        {"empty key", Main, "", "x"},
        {"line break in section", "Main]\nA=1\n[Main", "MainTitle", "x"},
        {"] in section", "Ma]in", "MainTitle", "x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetFile(before);
        EXPECT_FALSE(WriteIniString(c.section, c.key, c.value, ConfigName));
        EXPECT_EQ(FileBytes(), before);
        EXPECT_EQ(DataEntries(), QStringList{"Config.ini"});
    }
}

// --- Fallbacks -------------------------------------------------------------------------------------

TEST_F(IniHelperTest, MissingFileGivesEveryDefault)
{
    EXPECT_EQ(ReadIniString(Main, QStringLiteral("MainTitleFont"), QStringLiteral("Tahoma"), ConfigName), "Tahoma");
    EXPECT_EQ(ReadIniInteger(Main, QStringLiteral("MainTitleFontSize"), 35, ConfigName), 35);
    EXPECT_TRUE(ReadIniBool(Main, QStringLiteral("NotAllowRepeat"), true, ConfigName));
    EXPECT_FALSE(ReadIniBool(Main, QStringLiteral("NotAllowRepeat"), false, ConfigName));
    // A read alone never creates the settings file.
    EXPECT_FALSE(QFile::exists(ConfigPath()));
}

TEST_F(IniHelperTest, MissingDataFolderRefusesWrites)
{
    // Removing the folder checks that writes do not create it again.
    ASSERT_TRUE(QDir(DataDir()).removeRecursively());
    EXPECT_FALSE(WriteIniString(Main, QStringLiteral("MainTitle"), QStringLiteral("x"), ConfigName));
    EXPECT_FALSE(WriteIniBool(Main, QStringLiteral("NotAllowRepeat"), true, ConfigName));
    EXPECT_FALSE(QDir(DataDir()).exists());
    EXPECT_EQ(ReadIniInteger(Main, QStringLiteral("MainTitleFontSize"), 35, ConfigName), 35);
}

TEST_F(IniHelperTest, UnusableStoreGivesTheFallbacks)
{
    // A folder with the file's name makes the file impossible to read or write.
    ASSERT_TRUE(QDir().mkpath(ConfigPath())); // the settings file's name taken by a folder
    // These fallbacks differ from a missing key: the text is empty instead of "def", the integer
    // is -1 instead of 35, and the boolean is false instead of true.
    EXPECT_EQ(ReadIniString(Main, QStringLiteral("MainTitle"), QStringLiteral("def"), ConfigName), "");
    EXPECT_EQ(ReadIniInteger(Main, QStringLiteral("MainTitleFontSize"), 35, ConfigName), -1);
    EXPECT_FALSE(ReadIniBool(Main, QStringLiteral("NotAllowRepeat"), true, ConfigName));
    EXPECT_FALSE(WriteIniString(Main, QStringLiteral("MainTitle"), QStringLiteral("x"), ConfigName));
    EXPECT_FALSE(WriteIniBool(Main, QStringLiteral("NotAllowRepeat"), true, ConfigName));
    EXPECT_TRUE(QFileInfo(ConfigPath()).isDir());
}

TEST_F(IniHelperTest, ReadOnlyFileIsLeftAlone)
{
    const QByteArray before = "[Main]\nMainTitle=old\n";
    SetFile(before);
    // Removing write permission makes the file read-only, for both replacing an existing key and
    // adding a new one.
    ASSERT_TRUE(QFile::setPermissions(ConfigPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_FALSE(WriteIniString(Main, QStringLiteral("MainTitle"), QStringLiteral("new"), ConfigName));
    EXPECT_FALSE(WriteIniString(Main, QStringLiteral("SubTitle"), QStringLiteral("new"), ConfigName));
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(DataEntries(), QStringList{"Config.ini"});
    EXPECT_EQ(ReadIniString(Main, QStringLiteral("MainTitle"), QString(), ConfigName), "old");
}

TEST_F(IniHelperTest, ResolvesOnlyTheConfigNameBelowTheProgramFolder)
{
    // The backslash form, the slash form and the absolute path all reach the same file.
    ASSERT_TRUE(WriteIniString(Main, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("Data\\Config.ini")));
    EXPECT_EQ(ReadIniInteger(Main, QStringLiteral("A"), 0, QStringLiteral("Data/Config.ini")), 1);
    EXPECT_EQ(ReadIniInteger(Main, QStringLiteral("A"), 0, ConfigPath()), 1);

    const QString other = Dir() + "Other.ini";
    // Any other absolute path is used as given and does not touch ConfigName's file.
    ASSERT_TRUE(WriteIniString(Main, QStringLiteral("A"), QStringLiteral("2"), other));
    EXPECT_EQ(ReadIniInteger(Main, QStringLiteral("A"), 0, other), 2);
    EXPECT_EQ(ReadIniInteger(Main, QStringLiteral("A"), 0, ConfigName), 1);
}

// --- Colour text form ------------------------------------------------------------------------------

TEST(ColorTextTest, WritesNamesOrHex)
{
    struct Case {
        uint32_t color;
        const char *text;
    };
    // Named colours appear as Delphi-style names. Values in the 0xFF0000xx range are desktop
    // elements, and any other value is written as "$" followed by eight hex digits.
    const Case cases[] = {
        {0x0000FF, "clRed"},       {0x000000, "clBlack"},     {0xFFFFFF, "clWhite"},       {0x00FFFF, "clYellow"},
        {0xFF0000, "clBlue"},      {0xF0CAA6, "clSkyBlue"},   {0xC0DCC0, "clMoneyGreen"},  {0xF0FBFF, "clCream"},
        {0xA4A0A0, "clMedGray"},   {0xFF00000F, "clBtnFace"}, {0xFF000000, "clScrollBar"}, {0xFF00001E, "clMenuBar"},
        {0xFF000019, "$FF000019"},                                                     // element 25 has no name
        {0x1FFFFFFF, "clNone"},    {0x20000000, "clDefault"}, {0x0080FF, "$000080FF"}, // orange
        {0xABCDEF, "$00ABCDEF"},   {0x0000FE, "$000000FE"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Str(ColorToString(TColor(c.color))), c.text);
}

TEST(ColorTextTest, ReadsNamesAndIntegers)
{
    struct Case {
        const char *text;
        uint32_t color;
    };
    // Names ignore case, and numbers may be written as "$" hex, "0x" hex or decimal. For example,
    // "$ff", "0x000000ff" and "255" all give 0x0000FF.
    const Case cases[] = {
        {"clRed", 0x0000FF},       {"CLRED", 0x0000FF},          {"clred", 0x0000FF},       {"$000000FF", 0x0000FF},
        {"$ff", 0x0000FF},         {"0x000000ff", 0x0000FF},     {"255", 0x0000FF},         {"$000080FF", 0x0080FF},
        {"clSkyBlue", 0xF0CAA6},   {"CLBTNFACE", 0xFF00000F},    {"$FF00000F", 0xFF00000F}, {"clnone", 0x1FFFFFFF},
        {"clDefault", 0x20000000}, {"cl3ddkshadow", 0xFF000015},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(uint32_t(StringToColor(QString::fromLatin1(c.text))), c.color);
    }
}

TEST(ColorTextTest, EveryWrittenTextReadsBack)
{
    std::vector<TColor> colors = {0x000000, 0x0000FF,   0x0080FF,   0xF0CAA6,
                                  0x123456, 0x1FFFFFFF, 0x20000000, TColor(0xFFFFFFFF)};
    // Adds every desktop element index from 0 to 31, which includes the unnamed 25 and 31.
    for (uint32_t index = 0; index <= 31; ++index)
        colors.push_back(TColor(0xFF000000u | index));
    for (TColor color : colors) {
        const QString text = ColorToString(color);
        SCOPED_TRACE(Str(text));
        // Whatever form ColorToString chose, StringToColor gives back the same colour.
        EXPECT_EQ(StringToColor(text), color);
        // Every desktop element but 25 (and past the last, 30) has a name.
        const uint32_t index = uint32_t(color) & 0xFF;
        // Only desktop element values with a named index need a "cl" name. Element 25 and index 31
        // round-trip through their hex form.
        if ((uint32_t(color) & 0xFFFFFF00u) == 0xFF000000u && index != 25 && index <= 30) {
            EXPECT_TRUE(text.startsWith("cl"));
        }
    }
}

TEST(ColorTextTest, RejectsOtherText)
{
    // Rejects unknown names, a CSS-style "#", a leading blank and a bare "$".
    for (const char *text : {"", "clOrange", "red", "12px", "#FF0000", " clRed", "$"}) {
        SCOPED_TRACE(text);
        try {
            StringToColor(QString::fromLatin1(text));
            ADD_FAILURE() << "no error raised";
        } catch (const EConvertError &e) {
            // The message quotes the rejected text as it was given, including an empty text as ''.
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

} // namespace

TEST_F(IniHelperTest, WritesSeveralKeysInOneGoOrNone)
{
    // The stored key is spelled in lower case, and Main follows another section.
    SetFile(QByteArray("[Other]\nA=1\n[Main]\nmaintitle=Old\n"));
    // MainTitle appears twice in one call. The last value wins and lands on the existing
    // "maintitle" line, while SubTitle is appended after it.
    ASSERT_TRUE(
        WriteIniStrings(Main, {{"MainTitle", "年会"}, {"SubTitle", "抽奖"}, {"MainTitle", "再改"}}, ConfigName));
    EXPECT_EQ(FileBytes(), QString("[Other]\nA=1\n[Main]\nmaintitle=再改\nSubTitle=抽奖\n").toUtf8());

    // One text that would break the file refuses the whole write.
    const QByteArray before = FileBytes();
    // One bad value refuses the whole batch, so the valid MainTitle change is not applied either.
    EXPECT_FALSE(WriteIniStrings(Main, {{"MainTitle", "ok"}, {"SubTitle", "two\nlines"}}, ConfigName));
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(DataEntries(), QStringList{"Config.ini"});
}
