#pragma once
// Small helpers shared by the tests.

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

namespace krel::test {

// Writes a value with a default data stream and returns the bytes.
template <typename T>
QByteArray toBytes(const T& value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}

// Reads a value from bytes with a default data stream; returns the stream
// status so tests can check how the reader ended.
template <typename T>
QDataStream::Status fromBytes(const QByteArray& bytes, T& value)
{
    QDataStream in(bytes);
    in >> value;
    return in.status();
}

} // namespace krel::test
