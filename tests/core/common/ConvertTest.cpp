/*
 * Pins the integer parsing rules: the decimal and hexadecimal forms that are accepted, the 32-bit
 * range, the exception message for bad text, and lowercasing limited to the ASCII letters.
 */
#include "TestSupport.h"

#include "core/common/Convert.h"

#include <gtest/gtest.h>

TEST(Convert, StrToIntAcceptsDecimalAndHexadecimalWithin32Bits)
{
    // value is the expected result, or nullopt where the text must be rejected.
    struct Case {
        const char *text;
        std::optional<int32_t> value;
    };
    // Each limit sits beside the value just past it: 2147483647 and -2147483648 parse, but
    // 2147483648 does not. Hexadecimal is read as unsigned bits, so $FFFFFFFF wraps to -1, while
    // $100000000 needs 33 bits and fails.
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"+7", 7},
        {"-15", -15},
        {"  12", 12}, // leading blanks are skipped
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$FF", 255},
        {"$ff", 255},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$FFFFFFFF", -1}, // hexadecimal is a 32-bit pattern
        {"$000080FF", 0x80FF},
        {"$100000000", std::nullopt},
        {"-$10", -16},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"12 ", std::nullopt}, // trailing text is not a number
        {"35pt", std::nullopt},
        {"1.5", std::nullopt},
        {"yes", std::nullopt},
        {"１２", std::nullopt}, // full-width digits are not digits here
    };
    // The text follows each failure, so the report names the failing case.
    for (const Case &c : cases)
        EXPECT_EQ(TryStrToInt(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(Convert, StrToIntRaisesTheConversionMessage)
{
    EXPECT_EQ(StrToInt("-3"), -3);
    // StrToIntDef gives the default where StrToInt would throw.
    EXPECT_EQ(StrToIntDef("x", 9), 9);
    try {
        StrToInt("abc");
        FAIL() << "no error";
    } catch (const EConvertError &e) {
        // The message quotes the rejected text.
        EXPECT_EQ(ExceptionText(e), "'abc' is not a valid integer value");
    }
}

TEST(Convert, AsciiLowerTouchesOnlyAToZ)
{
    EXPECT_EQ(AsciiLower("ABC xyZ"), "abc xyz");
    // Letters beyond A to Z stay as they are, including accented, Greek, Chinese and full-width
    // letters.
    EXPECT_EQ(AsciiLower("ÄÖ Ω 张三 Ａ"), "ÄÖ Ω 张三 Ａ");
}
