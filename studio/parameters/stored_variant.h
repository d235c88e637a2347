#pragma once
// Reading a QVariant that a record stored with Qt's `stream << variant`.
// Qt's own reader builds whatever type the stream names, and the readers of
// many Qt types (fonts, polygons, regions, images) trust the file with
// allocations or crash on damage. This reader takes Qt's stream form as it
// is (type id, null flag, the type's name for meta-types, the value) but
// builds only the types records store; any other type leaves the variant
// null, sets ReadCorruptData and reads no further.

#include <QDataStream>
#include <QHash>
#include <QVariant>

namespace krel {

class PackedWrites;

bool readStoredVariant(QDataStream& stream, QVariant& value);

// Writes exactly what `stream << value` writes. The value types parameters
// hold are written without Qt's look-ups by type id and name, their small
// fields gathered into one write (PackedWrites); any other type, and any
// stream not in the records' form, goes through Qt's own writer.
void writeStoredVariant(QDataStream& stream, const QVariant& value);
void writeStoredVariant(PackedWrites& out, const QVariant& value);

// Adds a plug-in's value meta-type to the types the reader builds, so its
// parameter values read back from records. Its stream operators must be
// registered and must survive damaged input (no allocation the stream has
// not shown it can fill). Only user meta-types are taken; answers whether
// the type is now accepted. Safe to call more than once and on any thread.
bool registerStoredValueType(int metaTypeId);

// Reads what Qt writes for a hash of values (`stream << hash`: a count, then
// key and value pairs), each value through readStoredVariant and each key
// with `readKey`. The count sizes nothing. A damaged entry stops the read
// and leaves `values` empty.
template <class Key, class Value, class ReadKey, class ReadValue>
bool readStoredHash(QDataStream& stream, QHash<Key, Value>& values, ReadKey readKey, ReadValue readValue)
{
    values.clear();
    quint32 count = 0;
    stream >> count;
    QHash<Key, Value> read;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        Key key {};
        Value value {};
        readKey(stream, key);
        if (stream.status() == QDataStream::Ok)
            readValue(stream, value);
        if (stream.status() == QDataStream::Ok)
            read.insert(key, value);
    }
    if (stream.status() != QDataStream::Ok)
        return false;
    values = read;
    return true;
}

// A hash of stored values keyed by anything with a stream reader (a
// parameter id, a node's unique id).
template <class Key>
bool readStoredValueHash(QDataStream& stream, QHash<Key, QVariant>& values)
{
    return readStoredHash(
        stream, values, [](QDataStream& in, Key& key) { in >> key; },
        [](QDataStream& in, QVariant& value) { readStoredVariant(in, value); });
}

} // namespace krel
