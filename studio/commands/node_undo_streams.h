#pragma once
// The byte forms the node and layer records share: a serialized node list
// (the node stream with the nodes' own ids) and counted lists read without
// trusting their counts.

#include "kernel/geometry/compressed_bytes.h"
#include "studio/graph/serialized_node.h"
#include "studio/parameters/graph_address.h"

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QPair>
#include <QUuid>
#include <QVector>

#include <type_traits>

namespace krel {

class Node;
struct SortIndexJournal;

// Node records with every connection record of each node and its parent
// layer id; layers first, protected nodes left out.
void writeSerializedNodes(QDataStream& stream, const QList<Node*>& nodes);
QByteArray serializedNodeBytes(const QList<Node*>& nodes);
// The same bytes compressed as they are written, for a record that keeps
// them long.
CompressedBytes compressedNodeBytes(const QList<Node*>& nodes);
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

class Graph;
class Layer;
class Port;

// Where the members of a graph sit, by id: the member list with each
// member's sort index, and for every layer among the members its node list
// and its render nodes with their channels. Links made or undone, nodes
// taken out and put back and render roles handed over move these, and an
// undo gives them back from this record.
struct GraphPlacement {
    QVector<QUuid> members;
    QVector<qint32> sortIndices;
    qint32 numbered = 0;
    struct LayerLists {
        QUuid layer;
        QVector<QUuid> nodes;
        QVector<QUuid> renderNodes;
        QVector<quint32> channels;
    };
    QVector<LayerLists> layers;
    // Ports with more than one link keep their links in the order made;
    // undoing a link and making it again would put it last.
    struct PortLinks {
        QUuid node;
        QUuid port;
        QVector<QUuid> farNodes;
        QVector<QUuid> farPorts;
    };
    QVector<PortLinks> links;
    // Inputs (node id, port id) that had never been linked. A first link
    // clears that state and undoing the link must give it back, so that
    // linking the input again sets its node up as the first link did.
    // Kept in memory only: a record read back restores links alone.
    QVector<QPair<QUuid, QUuid>> neverLinked;
    bool present = false;
    // What a deletion changed of the member list, for its undo to give the
    // members back without reading every member: the list the deletion
    // left, the process-wide count of sort index writes then, the places
    // the deleted members held in `members`, and the sort indices the
    // deletion wrote to members that stayed, each with the one before. It
    // holds while the graph still stands as the deletion left it (a later
    // step that changed the list has been undone, or none was made), and
    // is kept in memory only.
    struct Taken {
        QList<Node*> left;
        quint64 writesAfter = 0;
        QVector<int> places;
        QVector<QPair<Node*, int>> written;
        bool numberedTrusted = false;
        bool present = false;
    };
    Taken taken;

    static GraphPlacement of(Graph* graph);
    // The layer lists, links and never-linked inputs of the members given
    // only, with the graph's count of numbered members and no member list:
    // for an edit that moves members but touches the lists and links of
    // those few alone, and keeps what it moves of the member list itself.
    static GraphPlacement of(Graph* graph, const QList<Node*>& touched);
    // What `of(graph)` gives for a step that deletes `deleted` and whose
    // undo puts them back: the whole member list, but the lists, links and
    // never-linked inputs only of the members the deletion can change (the
    // deleted ones, the members linked to them, and the layers that own or
    // parent any of those). Every other member has the same lists and
    // links before the deletion and after its undo, so restoring it would
    // change nothing, and a graph of thousands of layers would pay for each
    // of them at every step.
    static GraphPlacement ofDeletion(Graph* graph, const QList<Node*>& deleted);
    // The links of one port in their order, and a layer's render nodes with
    // their channels (its node list left empty): what `of` keeps of each.
    static PortLinks linksOf(Port* port);
    static LayerLists renderListsOf(Layer* layer);
    // Only the lists of the layers given; the member list is left alone.
    static GraphPlacement ofLayers(const QList<Layer*>& layers);
    // Notes what the deletion just made changed (`taken`): `before` is the
    // member list when the placement was taken, `journal` the sort index
    // writes since, `numberedTrusted` whether the leading numbered members
    // carried their positions then. Nothing is noted when the deletion
    // moved members that stayed or the journal missed a write.
    void noteTaken(Graph* graph, const QList<Node*>& before, const SortIndexJournal& journal, bool numberedTrusted);
    // Whether the graph stands as the deletion noted in `taken` left it.
    bool takenStillStands(Graph* graph) const;
    // Puts members, layer lists and render roles back as recorded; what
    // the record does not name keeps its place after what it does. With
    // `fromTaken`, for a graph that stood as the deletion left it until
    // the deleted members were inserted again (appended) and no sort index
    // was written since, the members are put back from `taken` when it
    // fits, else from the whole list.
    void restore(Graph* graph, bool fromTaken = false) const;
    qint64 memoryUsage() const;
};

// A placement travels after the fields a record always had, behind a tag,
// so that a record written without one still reads: the tag is looked for
// only where the device can show the next bytes.
void writePlacement(QDataStream& stream, const GraphPlacement& placement);
void readPlacement(QDataStream& stream, GraphPlacement& placement);

// The address with its last step dropped: the graph that holds the node
// an address names.
GraphAddress ownerAddress(const GraphAddress& address);

} // namespace krel
