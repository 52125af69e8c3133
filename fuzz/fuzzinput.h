#pragma once

#include <QString>
#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <utility>

// UTF-8 read as text, every character kept: a leading byte-order mark too, which
// QString::fromUtf8() drops.
inline QString fuzzText(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// Splits a fuzz input at its first zero byte into two texts, read as UTF-8.
inline std::pair<QString, QString> splitFuzzInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype zero = bytes.indexOf('\0');
    if (zero < 0)
        return {fuzzText(bytes), QString()};
    return {fuzzText(bytes.left(zero)), fuzzText(bytes.mid(zero + 1))};
}
