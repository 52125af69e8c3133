#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>

// Splits a fuzz input at its first zero byte into two texts, read as UTF-8.
inline std::pair<QString, QString> splitFuzzInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype zero = bytes.indexOf('\0');
    if (zero < 0)
        return {QString::fromUtf8(bytes), QString()};
    return {QString::fromUtf8(bytes.left(zero)), QString::fromUtf8(bytes.mid(zero + 1))};
}
