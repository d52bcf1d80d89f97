// The list grids without a window: the header-click comparison and sort, the text lookup, the export
// line and its bytes.

#include "core/grid/GridLogic.h"

#include "TestSupport.h"

#include <iconv.h>

namespace {

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

std::vector<TGridData> Rows(const QStringList &cells, int column = 0)
{
    std::vector<TGridData> rows(static_cast<size_t>(cells.size()));
    for (qsizetype i = 0; i < cells.size(); ++i) {
        rows[static_cast<size_t>(i)].SetValue(column, cells[i]);
        rows[static_cast<size_t>(i)].SetValue(1, QString::number(i)); // where the row came from
    }
    return rows;
}

QStringList Column(const std::vector<TGridData> &rows, int column)
{
    QStringList cells;
    for (const TGridData &row : rows)
        cells << row.Value(column);
    return cells;
}

} // namespace

TEST(GridLogic, ComparisonOfTwoCells)
{
    struct {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"9", "10", -1},                                       // numeric, not text
        {"1.2", "1.6", 0},                                     // less than half apart
        {"2.5", "2", 0},                                       // exactly half: rounds to the even 0
        {"3.5", "2", 1},                                       // 1.5 rounds to 2
        {"0.8", "0.3", 0},                                     // exactly half in decimal, although not in binary
        {"007", "7", 0},                                       // leading zeros are the same value
        {"100000000000000000001", "100000000000000000000", 1}, // beyond double precision
        {"-3", "2", -1},                                       // a sign makes text: '-' (0x2D) before '2'
        {"-3", "-10", 1},                                      // as text
        {"1.", "1", 1},       // a trailing dot is text, the longer text after its prefix
        {".5", "1", -1},      // a leading dot is text: '.' before '1'
        {"1.2.3", "1.3", -1}, // two dots are text
        {"abc", "ABC", 0},    // ASCII letters fold
        {"Zeta", "alpha", 1},
        {"_", "a", 1},        // a folds to A (0x41), below '_' (0x5F)
        {"张三", "李四", -1}, // by code point: 张 U+5F20, 李 U+674E
        {"ab", "abc", -1},    // the prefix first
        {"", "a", -1},
        {"", "", 0},
        {"10", "9a", -1}, // one side text: compared as text
        {"é", "É", 1},    // only ASCII folds
    };
    for (const auto &c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        EXPECT_EQ(Sign(CompareGridCells(a, b)), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(Sign(CompareGridCells(b, a)), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(GridLogic, NumericCells)
{
    for (const char *yes : {"0", "12", "1.5", "00.50"})
        EXPECT_TRUE(IsNumericCell(QString::fromLatin1(yes))) << yes;
    for (const char *no : {"", ".", "1.", ".1", "1.2.3", "+1", "-1", " 1", "1e5", "١"})
        EXPECT_FALSE(IsNumericCell(QString::fromUtf8(no))) << no;
}

TEST(GridLogic, SortIsStableInBothDirections)
{
    // 1.2, 1.4 and 1 are all equal to each other; they keep their fill order either way.
    auto rows = Rows({"1.2", "10", "1.4", "9", "1", "b", "A"});
    SortGridRows(rows, 0, false);
    EXPECT_EQ(Column(rows, 0), QStringList({"1.2", "1.4", "1", "9", "10", "A", "b"}));
    rows = Rows({"1.2", "10", "1.4", "9", "1", "b", "A"});
    const std::vector<int> order = SortGridRows(rows, 0, true);
    EXPECT_EQ(Column(rows, 0), QStringList({"b", "A", "10", "9", "1.2", "1.4", "1"}));
    EXPECT_EQ(order, (std::vector<int>{5, 6, 1, 3, 0, 2, 4}));
    EXPECT_EQ(Column(rows, 1), QStringList({"5", "6", "1", "3", "0", "2", "4"})); // whole rows travel

    rows = Rows({"b", "a"});
    SortGridRows(rows, -1, true); // no sort column: all equal
    EXPECT_EQ(Column(rows, 0), QStringList({"b", "a"}));
}

TEST(GridLogic, FindTextGivesTheLastMatch)
{
    const auto rows = Rows({"xAB", "ab", "c"}, 2);
    EXPECT_EQ(FindGridText(rows, 2, "ab", true), 1);
    EXPECT_EQ(FindGridText(rows, 2, "AB", false), 1);
    EXPECT_EQ(FindGridText(rows, 2, "Ab", true), 1);
    EXPECT_EQ(FindGridText(rows, 2, "x", true), 0);
    EXPECT_EQ(FindGridText(rows, 2, "", true), -1);
    EXPECT_EQ(FindGridText(rows, 2, "zz", true), -1);
    EXPECT_EQ(FindGridText(rows, 51, "ab", true), -1);
    EXPECT_EQ(FindGridText({}, 2, "ab", true), -1);
    EXPECT_EQ(FindGridText(Rows({"", "a"}), 0, "", false), 0); // an exact empty text finds an empty cell
}

TEST(GridLogic, RowRecordHoldsFiftyOneTexts)
{
    TGridData row;
    row.SetValue(50, "last");
    row.SetValue(51, "beyond");
    row.SetValue(-1, "before");
    EXPECT_EQ(row.Value(50), "last");
    EXPECT_EQ(row.Value(51), "");
    EXPECT_EQ(row.Value(-1), "");
    EXPECT_EQ(row.Value(7), "");
}

TEST(GridLogic, ExportLineAndBytes)
{
    EXPECT_EQ(ExportLine({"序号", "名字", ""}), QString("序号\t名字\t\t\r\n"));
    EXPECT_EQ(ExportLine({}), QString("\r\n"));
    // Two spreadsheet columns pasted as one name keep the row's columns in the export.
    EXPECT_EQ(ExportLine({"1", "张三\t研发部", "一等奖"}), QString("1\t张三 研发部\t一等奖\t\r\n"));
    EXPECT_EQ(ExportLine({QString("a\r\nb") + QChar(0x2028) + "c"}), QString("a  b c\t\r\n"));
    // GBK characters as code page 936 writes them; a character outside GBK is kept, not made "?".
    EXPECT_EQ(EncodeExportText("张三A"), QByteArray("\xD5\xC5\xC8\xFD"
                                                    "A"));
    EXPECT_EQ(EncodeExportText(QString::fromUtf8("1€2€")), QByteArray("1\x80"
                                                                      "2\x80"));
    EXPECT_EQ(EncodeExportText(QString::fromUtf8("𠀀")), QByteArray("\x95\x32\x82\x36"));
    EXPECT_EQ(EncodeExportText(QString::fromUtf8("😀")), QByteArray("\x94\x39\xFC\x36"));
    EXPECT_FALSE(EncodeExportText("a").startsWith("\xEF\xBB\xBF")); // no byte-order mark
}

TEST(GridLogic, EveryCodePage936CharacterIsWrittenAsCodePage936WritesIt)
{
    // The C library's own code page 936 table is the reference.
    iconv_t cd = iconv_open("CP936", "UTF-8");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int compared = 0;
    for (char32_t c = 0x80; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000)
            continue;
        const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
        char in[8], out[8];
        memcpy(in, utf8.constData(), static_cast<size_t>(utf8.size()));
        char *inp = in, *outp = out;
        size_t inLeft = static_cast<size_t>(utf8.size()), outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1))
            continue; // not in the code page
        ++compared;
        ASSERT_EQ(EncodeExportText(QString::fromUcs4(&c, 1)), QByteArray(out, static_cast<int>(outp - out)))
            << "U+" << std::hex << static_cast<unsigned>(c);
    }
    iconv_close(cd);
    EXPECT_GT(compared, 20000);
}
