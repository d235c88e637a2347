#pragma once
// The byte forms the node and layer records share: a serialized node list
// (the node stream with the nodes' own ids) and counted lists read without
// trusting their counts.

#include "studio/graph/serialized_node.h"
#include "studio/parameters/graph_address.h"

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QVector>

#include <type_traits>

namespace krel {

class Node;

// Node records with every connection record of each node and its parent
// layer id; layers first, protected nodes left out.
void writeSerializedNodes(QDataStream& stream, const QList<Node*>& nodes);
QByteArray serializedNodeBytes(const QList<Node*>& nodes);
// The entries of a node stream, the nodes made through the registry and
// owned by the caller. Entries of kinds the registry does not know are
// dropped with their connection records (when the device can seek back to
// step over them); a damaged stream gives an empty vector with its status
// not Ok, every node read so far freed.
QVector<SerializedNode> readSerializedNodes(QDataStream& stream);
QVector<SerializedNode> readSerializedNodes(const QByteArray& bytes);
void deleteSerializedNodes(QVector<SerializedNode>& entries);

// A counted list: the count (signed or unsigned 32 bits, as the record
// says), then the elements. The elements are appended as they read, so a
// hostile count costs no allocation; false (and `out` empty) when the
// stream fails or a signed count is negative.
template <class Count, class T, class ReadOne>
bool readCountedList(QDataStream& stream, QVector<T>& out, ReadOne readOne)
{
    out.clear();
    Count count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok)
        return false;
    if constexpr (std::is_signed<Count>::value)
        if (count < 0) {
            stream.setStatus(QDataStream::ReadCorruptData);
            return false;
        }
    for (Count i = 0; i < count; ++i) {
        T value;
        readOne(stream, value);
        if (stream.status() != QDataStream::Ok) {
            out.clear();
            return false;
        }
        out.append(value);
    }
    return true;
}

template <class Count, class T>
bool readCountedList(QDataStream& stream, QVector<T>& out)
{
    return readCountedList<Count>(stream, out, [](QDataStream& in, T& value) { in >> value; });
}

template <class Count, class T>
void writeCountedList(QDataStream& stream, const QVector<T>& list)
{
    stream << Count(list.size());
    for (const T& value : list)
        stream << value;
}

// The address with its last step dropped: the graph that holds the node
// an address names.
GraphAddress ownerAddress(const GraphAddress& address);

} // namespace krel
