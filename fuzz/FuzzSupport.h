#pragma once
// What every fuzz target shares: turning the input bytes into texts, and a check that stops the run with
// a clear message when a property does not hold (libFuzzer keeps the input that did it).

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The bytes as UTF-8 (invalid sequences become U+FFFD, as a pasted or read text would).
inline QString FuzzText(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// The bytes as UTF-16 code units: every code unit, unpaired surrogates and NUL included.
inline QString FuzzUtf16(const uint8_t *data, size_t size)
{
    return QString(reinterpret_cast<const QChar *>(data), static_cast<qsizetype>(size / 2));
}

// Splits the input at the byte 0xFF into up to n parts, for targets that take several texts.
inline QStringList FuzzParts(const uint8_t *data, size_t size, int n)
{
    QStringList parts;
    size_t start = 0;
    for (size_t i = 0; i <= size && parts.size() < n - 1; ++i) {
        if (i == size || data[i] == 0xFF) {
            parts << FuzzText(data + start, i - start);
            start = i + 1;
        }
    }
    parts << (start <= size ? FuzzText(data + start, size - start) : QString());
    while (parts.size() < n)
        parts << QString();
    return parts;
}

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);                        \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)
