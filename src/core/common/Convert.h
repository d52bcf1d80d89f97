#pragma once
// Text-to-integer conversion shared by the settings store, the colour form, the sort moves and the
// number generator: an optional sign and decimal digits, or hexadecimal digits after "$" or "0x".

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// Raised when a text is no integer; the message is "'<text>' is not a valid integer value".
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Leading blanks are skipped; anything else that is not part of the number makes the text invalid.
// Decimal values must fit 32 bits; up to eight hexadecimal digits are taken as a 32-bit pattern.
std::optional<int32_t> TryStrToInt(const QString &text);

int32_t StrToInt(const QString &text);                 // raises EConvertError
int32_t StrToIntDef(const QString &text, int32_t def); // never raises

// Removes every character of code 32 or less (blanks, tabs, control characters) from both ends. Inner
// ones stay, and so does the ideographic space U+3000.
QString Trim(const QString &text);
// Every line break Unicode knows: CR, LF, VT, FF, NEL, U+2028, U+2029.
bool IsLineBreak(QChar c);
// The text with each line break turned into a blank.
QString BreaksToBlanks(QString text);

// Lowers the ASCII letters A to Z only; every other character stays as it is.
QString AsciiLower(const QString &text);

// The message text of any exception the program raises, for the error box.
QString ExceptionText(const std::exception &e);
