#pragma once

#include "readers/byte_order.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What every fuzz target shares: the entry libFuzzer calls, a check that stops
// the run with a message when a property does not hold (both libFuzzer and the
// replay notice an abort), and the input as the readers take it.

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

[[noreturn]] inline void fuzzCheckFailed(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            fuzzCheckFailed(#condition, __FILE__, __LINE__);                                       \
    } while (false)

inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline QList<int> fuzzByteList(const uint8_t *data, size_t size)
{
    return ByteOrder::toByteList(QByteArrayView(data, qsizetype(size)));
}

// Names read from fixed fields hold printable ASCII only.
inline bool isPrintableAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 32 || c.unicode() > 127)
            return false;
    }
    return true;
}
