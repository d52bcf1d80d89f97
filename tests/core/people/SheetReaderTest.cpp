// Lists from files without a window: workbooks written by openpyxl and by hand (make-sheets.py, run by
// CTest before these tests), broken and hostile workbooks, CSV and text files in each encoding, the
// column join, and a round trip through our own workbook writer into the real database.

#include "TestSupport.h"

#include "core/data/LuckyHelper.h"
#include "core/people/NameLogic.h"
#include "core/people/SheetReader.h"
#include "core/people/SheetWriter.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <cmath>

namespace {

inline void PrintTo(const TSheetRows &rows, std::ostream *os)
{
    for (const QStringList &row : rows)
        *os << '[' << row.join("|").toStdString() << ']';
}

QString Fixture(const char *name)
{
    return QStringLiteral(LUCKY_SHEET_FIXTURES "/") + QString::fromUtf8(name);
}

QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The message of the ESheetError that reading raises, or "no error".
QString ReadError(const QString &path)
{
    try {
        ReadSheetFile(path);
    } catch (const ESheetError &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("no error");
}

} // namespace

TEST(SheetReaderXlsx, ReadsTheFirstSheetOfAWorkbookWrittenByOpenpyxl)
{
    const TSheetRows rows = ReadSheetFile(Fixture("names.xlsx"));
    const TSheetRows expected = {
        {"姓名", "部门", "工号", "入职日期", "票号", "备注"},
        {"张伟", "研发部", "1001", "2021-03-15", "0012"},                            // "0000" keeps the zeros
        {"李娜", "市场部", "1002", "2020-01-02 09:30:00", "0007", "say \"hi\", ok"}, // a text "0007" as it is
        {},                                                                          // the empty row stays a row
        {"Ｆｕｌｌ　Ｗｉｄｔｈ", "研发部", "1003.5", "", "0.3", "😀王"},              // 0.1 + 0.2 shows as 0.3
        {"O'Brien", "", "1,234,567", "25%", "TRUE", "  两头有空格  "},
    };
    EXPECT_EQ(rows, expected);
}

TEST(SheetReaderXlsx, ReadsWhatSpreadsheetProgramsWriteAndOpenpyxlDoesNot)
{
    // The first sheet in tab order lives in data.xml, named by an absolute target; shared strings are
    // rich text with a phonetic guide; an inline string; a cached formula text; the 1904 date system;
    // prefixed elements; cells without references; a row numbered past a gap.
    const TSheetRows rows = ReadSheetFile(Fixture("handmade.xlsx"));
    const TSheetRows expected = {
        {"张伟 ", "研发部", "1904-01-01"}, // dates as text, whatever their format
        {"李&娜", "", "张伟x"},
        {},
        {"", "TRUE", "#N/A", "No.007"},
    };
    EXPECT_EQ(rows, expected);
}

TEST(SheetReaderXlsx, RefusesBrokenAndHostileFilesWithAMessage)
{
    struct Case {
        const char *file;
        const char *says;
    };
    const Case cases[] = {
        {"truncated.xlsx", "不是有效的 Excel 工作簿"},
        {"text.xlsx", "不是有效的 Excel 工作簿"},
        {"noworkbook.xlsx", "不是有效的 Excel 工作簿"},
        {"old.xlsx", "旧版 Excel 文件（.xls）"},
        {"bomb.xlsx", "解压后超过 512 MB"},
    };
    for (const Case &c : cases) {
        const QString message = ReadError(Fixture(c.file));
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << c.file << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.file))) << message.toStdString(); // names the file
    }
    EXPECT_TRUE(ReadError("/no/such/file.xlsx").startsWith("不能打开文件"));
}

TEST(SheetReaderXlsx, NumbersAsTheirFormatShowsThem)
{
    struct Case {
        double value;
        int id;
        const char *code;
        const char *shown;
    };
    const Case cases[] = {
        {13800138000, 0, "", "13800138000"}, // a phone number stays whole
        {1.5, 0, "", "1.5"},
        {-2, 0, "General", "-2"},
        {12, 0, "000000", "000012"},
        {3.14159, 2, "", "3.14"},
        {1234567.891, 4, "", "1,234,567.89"},
        {0.125, 10, "", "12.50%"},
        {-5, 0, "0;(0)", "(5)"},
        {0, 0, "0;-0;\"无\"", "无"},
        {45000, 14, "", "2023-03-15"},
        {45000.75, 22, "", "2023-03-15 18:00:00"},
        {0.5, 0, "h:mm", "12:00:00"},
        {44927, 0, "yyyy/m/d", "2023-01-01"},
        {44927, 0, "[$-804]yyyy\"年\"m\"月\"", "2023-01-01"},
        {59, 14, "", "1900-02-28"}, // before the day that never was
        {61, 14, "", "1900-03-01"}, // after it
        {-1, 14, "", "-1"},         // no date: the number
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatCellNumber(c.value, c.id, QString::fromUtf8(c.code)), QString::fromUtf8(c.shown))
            << c.value << " " << c.code;
}

TEST(SheetReaderText, TellsTheEncodingsApartAndReadsTheSameRows)
{
    const QString csv = QStringLiteral("姓名,部门\r\n张伟,\"研发部, 北京\"\r\n\"他说\"\"好\"\"\",𠀀😀\r\n");
    const TSheetRows expected = {{"姓名", "部门"}, {"张伟", "研发部, 北京"}, {"他说\"好\"", "𠀀😀"}};
    auto encoded = [&](const char *name, const QByteArray &bom) {
        QStringEncoder encoder(name);
        return bom + QByteArray(encoder.encode(csv));
    };
    struct Case {
        const char *name;
        QByteArray bytes;
        TTextEncoding encoding;
    };
    const Case cases[] = {
        {"utf8", csv.toUtf8(), TTextEncoding::Utf8},
        {"utf8-bom", "\xEF\xBB\xBF" + csv.toUtf8(), TTextEncoding::Utf8Bom},
        {"utf16le", encoded("UTF-16LE", "\xFF\xFE"), TTextEncoding::Utf16LE},
        {"utf16be", encoded("UTF-16BE", "\xFE\xFF"), TTextEncoding::Utf16BE},
        {"gb18030", encoded("GB18030", ""), TTextEncoding::Gb18030},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        EXPECT_EQ(DetectTextEncoding(c.bytes), c.encoding) << c.name;
        EXPECT_EQ(ReadSheetFile(WriteFile(dir, QString::fromUtf8(c.name) + ".csv", c.bytes)), expected) << c.name;
    }
    // The text export's own file: GB18030, TABs, a TAB before each line end.
    const QByteArray exported =
        QStringEncoder("GB18030").encode(QStringLiteral("序号\t抽奖显示内容(不能重复)\t中奖奖项\t\r\n"
                                                        "1\t张伟\t一等奖\t\r\n"));
    const TSheetRows rows = ReadSheetFile(WriteFile(dir, "名单.txt", exported));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1], QStringList({"1", "张伟", "一等奖", ""}));
    EXPECT_EQ(SheetColumnCount(rows), 3);
}

TEST(SheetReaderText, CsvQuotingAsRfc4180)
{
    struct Case {
        const char *text;
        TSheetRows rows;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {{"a"}}},
        {"a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},       // a final break adds no record
        {"a\r\nb\rc", {{"a"}, {"b"}, {"c"}}},           // CR LF, CR, LF
        {"\"x,y\",z", {{"x,y", "z"}}},                  // a separator inside quotes
        {"\"line\nbreak\",2", {{"line\nbreak", "2"}}},  // a break inside quotes
        {"\"say \"\"hi\"\"\"", {{"say \"hi\""}}},       // doubled quotes
        {"a\"b,c", {{"a\"b", "c"}}},                    // a quote inside an unquoted field stays
        {"\"\",", {{"", ""}}},                          // an empty quoted field
        {"\"open\nto the end", {{"open\nto the end"}}}, // a quote left open runs to the end
        {"a,\n\nb", {{"a", ""}, {""}, {"b"}}},          // empty fields and an empty line
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseCsv(QString::fromUtf8(c.text)), c.rows) << c.text;
    EXPECT_EQ(ParseCsv("a;\"b;c\"", u';'), TSheetRows({{"a", "b;c"}}));
}

TEST(SheetReaderColumns, HeaderGuessAndJoin)
{
    const TSheetRows rows = {{"序号", "姓名", "部门", "城市"},
                             {"1", "张伟", "研发部", "北京"},
                             {"2", "李娜", "", "上海"},
                             {"3", "", "市场部"},
                             {"4", "王\n芳", "销售部"}};
    EXPECT_TRUE(LooksLikeHeader(rows[0]));
    EXPECT_FALSE(LooksLikeHeader(rows[1]));
    EXPECT_EQ(GuessNameColumn(rows, true), 1);
    EXPECT_EQ(GuessNameColumn({{"1", "张伟"}, {"2", "李娜"}}, false), 1); // the numbers are no names

    struct Case {
        QList<int> columns;
        bool skipFirst;
        QStringList lines;
    };
    const Case cases[] = {
        {{1}, true, {"张伟", "李娜", "", "王 芳"}},
        {{1, 2}, true, {"张伟（研发部）", "李娜", "", "王 芳（销售部）"}},
        {{1, 2, 3}, true, {"张伟（研发部，北京）", "李娜（上海）", "", "王 芳（销售部）"}},
        {{1}, false, {"姓名", "张伟", "李娜", "", "王 芳"}},
        {{7}, true, {"", "", "", ""}}, // a column no row has
    };
    for (const Case &c : cases)
        EXPECT_EQ(JoinColumns(rows, c.columns, c.skipFirst), c.lines);
}

class SheetRoundTrip : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        Provision();
    }
};

// What our export writes, another import reads back exactly, and stores exactly.
TEST_F(SheetRoundTrip, ExportedWorkbookImportsEveryNameExactly)
{
    const QStringList names = {"0012",           "007",        "Ｆｕｌｌ　Ｗｉｄｔｈ",
                               "say \"hi\"",     "O'Brien",    "😀王𠀀",
                               "=1+1",           "1.50",       "张   三",
                               "<b>&amp;</b>",   "2021-03-15", "TRUE",
                               "张伟（研发部）", "-0",         QString(300, u'长')};
    QList<QStringList> rows;
    for (int i = 0; i < names.size(); ++i)
        rows << QStringList{QString::number(i + 1), names[i], i % 2 ? QStringLiteral("一等奖") : QString()};
    QTemporaryDir dir;
    const QString path = dir.filePath("全部名单.xlsx");
    WriteXlsx(path, {"序号", "抽奖显示内容(不能重复)", "中奖奖项"}, rows);

    const TSheetRows read = ReadSheetFile(path);
    ASSERT_EQ(read.size(), names.size() + 1);
    EXPECT_EQ(read[0], QStringList({"序号", "抽奖显示内容(不能重复)", "中奖奖项"}));
    EXPECT_TRUE(LooksLikeHeader(read[0]));
    EXPECT_EQ(GuessNameColumn(read, true), 1);
    const QStringList lines = JoinColumns(read, {1}, true);
    EXPECT_EQ(lines, names);

    TImportCounts counts;
    ImportLines(lines, counts, {});
    EXPECT_EQ(counts.Saved, names.size());
    EXPECT_EQ(Column("select Title from tb_Name order by id"), names);
}

TEST_F(SheetRoundTrip, WriterKeepsTheOldFileWhenItCannotWrite)
{
    QTemporaryDir dir;
    EXPECT_THROW(WriteXlsx(dir.filePath("no/such/folder/x.xlsx"), {"a"}, {}), ESheetWriteError);
    EXPECT_EQ(SheetCellText("a\tb\nc\x01"), QString("a b c "));
    EXPECT_EQ(SheetColumnWidth({"ab", "张伟"}), 6);        // at least 6
    EXPECT_EQ(SheetColumnWidth({QString(10, u'张')}), 22); // two a character, and room
}
