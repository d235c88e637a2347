#pragma once
// What the fuzz drivers share: the input as a byte array (whole, or after a
// leading selector byte), a record written into bytes, and the check that a
// written record reads back.

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>

namespace krel::fuzz {

// The input without copying; it lives as long as the fuzzer's buffer.
inline QByteArray inputBytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
}

// The input after its first byte, which the driver uses to pick a reader;
// call only with size >= 1.
inline QByteArray payloadAfterSelector(const std::uint8_t* data, std::size_t size)
{
    return inputBytes(data + 1, size - 1);
}

template <class T>
QByteArray written(const T& value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}

// Traps unless the record that `value` writes reads back without error.
template <class T>
void requireReadsBack(const T& value)
{
    const QByteArray again = written(value);
    QDataStream back(again);
    T copy;
    back >> copy;
    if (back.status() != QDataStream::Ok)
        __builtin_trap();
}

// Traps unless the record that `value` writes reads back without error and
// the copy read writes the same bytes: what reads cleanly writes a form
// that its own reader takes as it was.
template <class T>
void requireRoundTrip(const T& value)
{
    const QByteArray again = written(value);
    QDataStream back(again);
    T copy;
    back >> copy;
    if (back.status() != QDataStream::Ok || !back.atEnd() || written(copy) != again)
        __builtin_trap();
}

} // namespace krel::fuzz
