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

TEST(SheetReaderXlsx, AWideWorkbookCountsEachCellOnce)
{
    // 20,001 rows of 20 filled columns: 400,020 cells, a tenth of what a list may hold.
    const TSheetRows rows = ReadSheetFile(Fixture("wide.xlsx"));
    ASSERT_EQ(rows.size(), 20001);
    EXPECT_EQ(rows[0][19], "列20");
    EXPECT_EQ(rows[20000], QStringList({"人20000", "2000002", "2000003", "2000004", "2000005", "2000006", "2000007",
                                        "2000008", "2000009", "2000010", "2000011", "2000012", "2000013", "2000014",
                                        "2000015", "2000016", "2000017", "2000018", "2000019", "2000020"}));
}

TEST(SheetReaderXlsx, ASharedStringPointingNowhereIsADamagedFile)
{
    for (const char *file : {"damaged-99999.xlsx", "damaged-minus.xlsx", "damaged-x.xlsx"}) {
        const QString message = ReadError(Fixture(file));
        EXPECT_TRUE(message.startsWith(QStringLiteral("文件已损坏：“%1”").arg(file))) << message.toStdString();
        EXPECT_TRUE(message.contains("A2")) << message.toStdString(); // the cell
    }
}

TEST(SheetReaderXlsx, TheFirstVisibleSheetItsHiddenRowsToldAndTheOthersChoosable)
{
    const TSheetRead read = ReadSheet(Fixture("sheets.xlsx"));
    EXPECT_EQ(read.sheets, QStringList({"旧名单", "名单", "嘉宾"}));
    EXPECT_EQ(read.sheetHidden, QList<bool>({true, false, false}));
    EXPECT_EQ(read.sheet, 1);
    EXPECT_EQ(read.hiddenRows, 1); // 离职的人
    const TSheetRows expected = {
        {"2024 年会抽奖名单"}, {"姓  名", "部门"}, {"张伟", "研发部"}, {"李娜", "市场部"}, {"王芳", "财务部"}};
    EXPECT_EQ(read.rows, expected);
    // The list starts at the titles below the title row; the names are under 姓名.
    const qsizetype first = GuessFirstRow(read.rows);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(GuessNameColumn(read.rows, true, first), 0);
    EXPECT_EQ(JoinColumns(read.rows, {0, 1}, true, first),
              QStringList({"张伟（研发部）", "李娜（市场部）", "王芳（财务部）"}));

    TSheetOptions options;
    options.sheet = 2;
    const TSheetRead guests = ReadSheet(Fixture("sheets.xlsx"), options);
    EXPECT_EQ(guests.sheet, 2);
    EXPECT_EQ(guests.rows, TSheetRows({{"姓　名"}, {"陈嘉宾"}, {"赵嘉宾"}}));
    options.sheet = 0; // a hidden sheet, chosen on purpose
    EXPECT_EQ(ReadSheet(Fixture("sheets.xlsx"), options).rows, TSheetRows({{"姓名"}, {"去年的人"}}));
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

TEST(SheetReaderText, Big5AndUtf16WithoutAMarkAreRecognisedAndADoubtIsTold)
{
    const QString traditional = QStringLiteral("陳大文\r\n張偉\r\n黃小明\r\n");
    const QString simplified = QStringLiteral("王小明\r\n李晓红\r\n");
    auto in = [](const char *encoding, const QString &text) {
        return QByteArray(QStringEncoder(encoding).encode(text));
    };
    struct Case {
        const char *name;
        QByteArray bytes;
        TTextEncoding encoding;
        bool certain;
        QString text;
    };
    const Case cases[] = {
        {"big5", in("Big5", traditional), TTextEncoding::Big5, true, traditional},
        {"utf16le", in("UTF-16LE", simplified), TTextEncoding::Utf16LE, true, simplified},
        {"utf16be", in("UTF-16BE", simplified), TTextEncoding::Utf16BE, true, simplified},
        {"gb18030", in("GB18030", simplified), TTextEncoding::Gb18030, true, simplified},
        // A rare character, outside the common ones of both: read as GB18030, but asked.
        {"rare", in("GB18030", QStringLiteral("张喆\r\n")), TTextEncoding::Gb18030, false, QStringLiteral("张喆\r\n")},
        // Bytes that are no text in GB18030.
        {"broken", QByteArray("\xFF\xFF\xFF\r\n"), TTextEncoding::Gb18030, false, {}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const TSheetRead read = ReadSheet(WriteFile(dir, QString::fromUtf8(c.name) + ".txt", c.bytes));
        EXPECT_EQ(read.encoding, c.encoding) << c.name;
        EXPECT_EQ(read.encodingCertain, c.certain) << c.name;
        if (!c.text.isEmpty()) {
            EXPECT_EQ(read.rows, ParseTabText(c.text)) << c.name;
        }
    }
    // The operator's choice is read as chosen, without a doubt.
    TSheetOptions options;
    options.encoding = TTextEncoding::Big5;
    const TSheetRead chosen = ReadSheet(WriteFile(dir, "chosen.txt", in("Big5", traditional)), options);
    EXPECT_EQ(chosen.rows, ParseTabText(traditional));
    options.encoding = TTextEncoding::Gb18030;
    EXPECT_NE(ReadSheet(WriteFile(dir, "chosen.txt", in("Big5", traditional)), options).rows,
              ParseTabText(traditional));
}

TEST(SheetReaderText, TheTextExportsEuroSignReadsBack)
{
    // The text export writes € as code page 936 does, the single byte 0x80; GB18030 has no such byte.
    QTemporaryDir dir;
    const QByteArray bytes = QByteArray("1\t") + QStringEncoder("GB18030").encode(QStringLiteral("张伟")) + "\x80\r\n";
    const TSheetRead read = ReadSheet(WriteFile(dir, "名单.txt", bytes));
    EXPECT_EQ(read.encoding, TTextEncoding::Gb18030);
    EXPECT_TRUE(read.encodingCertain);
    ASSERT_EQ(read.rows.size(), 1);
    EXPECT_EQ(read.rows[0][1], QStringLiteral("张伟€"));
    // 0x80 as the second byte of a character is part of it.
    TTextDecoder decoder(TTextEncoding::Gb18030);
    EXPECT_EQ(decoder.Decode("\x81\x80\x80"), QString(QStringDecoder("GB18030").decode(QByteArray("\x81\x80"))) + u'€');
}

TEST(SheetReaderText, ExcelUnicodeTextKeepsAQuotedLineBreakInItsCell)
{
    // As Excel saves "Unicode text": UTF-16LE with its mark, TABs, a cell with Alt+Enter or quotes quoted.
    const QString text = QStringLiteral("姓名\t部门\r\n\"司马\n懿\"\t魏\r\n\"他说\"\"好\"\"\"\t蜀\r\n诸葛亮\t蜀\r\n");
    QTemporaryDir dir;
    const QString path =
        WriteFile(dir, "名单.txt", QByteArray("\xFF\xFE") + QByteArray(QStringEncoder("UTF-16LE").encode(text)));
    const TSheetRows expected = {{"姓名", "部门"}, {"司马\n懿", "魏"}, {"他说\"好\"", "蜀"}, {"诸葛亮", "蜀"}};
    EXPECT_EQ(ReadSheetFile(path), expected);
    EXPECT_EQ(JoinColumns(expected, {0}, true), QStringList({"司马 懿", "他说\"好\"", "诸葛亮"})); // one person each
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
    for (const char *title : {"姓  名", "姓　名", " 姓\t名 ", "Full  Name"})
        EXPECT_TRUE(LooksLikeHeader({QString::fromUtf8(title)})) << title;
    EXPECT_FALSE(LooksLikeHeader({"姓名单位"}));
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

// Characters XML cannot carry (U+FFFE, U+FFFF, a surrogate without its partner) and other non-characters
// make no workbook nobody opens: they are written in the form spreadsheet programs read back, and a text
// that looks like that form stays itself.
TEST_F(SheetRoundTrip, NamesWithCharactersXmlCannotCarryComeBackExactly)
{
    const QStringList names = {QStringLiteral("张\uFFFF伟"),
                               QStringLiteral("李\uFFFE娜"),
                               QStringLiteral("王") + QChar(0xD800) + QStringLiteral("芳"),
                               QStringLiteral("a_x0041_b"),
                               QStringLiteral("\uFDD0") + QString::fromUcs4(U"\U0001FFFF"),
                               QStringLiteral("_x005F_")};
    QList<QStringList> rows;
    for (const QString &name : names)
        rows << QStringList{name};
    QTemporaryDir dir;
    const QString path = dir.filePath("名单.xlsx");
    WriteXlsx(path, {"抽奖显示内容(不能重复)"}, rows);
    const TSheetRows read = ReadSheetFile(path);
    EXPECT_EQ(JoinColumns(read, {0}, true), names);
    // The sheet's XML holds only what XML can carry.
    EXPECT_EQ(SheetXmlText(names[0]), QStringLiteral("张_xFFFF_伟"));
    EXPECT_EQ(SheetXmlText(names[3]), QStringLiteral("a_x005F_x0041_b"));
}

TEST_F(SheetRoundTrip, WriterKeepsTheOldFileWhenItCannotWrite)
{
    QTemporaryDir dir;
    EXPECT_THROW(WriteXlsx(dir.filePath("no/such/folder/x.xlsx"), {"a"}, {}), ESheetWriteError);
    EXPECT_EQ(SheetCellText("a\tb\nc\x01"), QString("a b c "));
    EXPECT_EQ(SheetColumnWidth({"ab", "张伟"}), 6);        // at least 6
    EXPECT_EQ(SheetColumnWidth({QString(10, u'张')}), 22); // two a character, and room
}
