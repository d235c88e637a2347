#pragma once
// A typed connection point of a node. A port records its own links; the
// graph alone makes and breaks links between nodes, and the node owns its
// ports. The port never deletes the data it carries.
//
// A port never deletes data handed to it. The empty raster or graphic that a
// port makes for itself (as a clone or when read from a record) belongs to
// the port and lives as long as it does.
//
// Threading: changed on the GUI thread only; evaluation reads data, id,
// type and links from worker threads.

#include "kernel/raster/color.h"
#include "studio/parameters/data_type.h"

#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <QUuid>
#include <QVector>

#include <memory>

namespace krel {

class Node;
class PackedWrites;

enum PortDirection : int { InputDirection = 0, OutputDirection = 1 };

class Port
{
public:
    enum Attribute : int {
        Input = 0x1,
        Output = 0x2,
        Optional = 0x4,
        AllowMultiple = 0x8,
        MaskInput = 0x10,
        Independent = 0x20,
        OwnsData = 0x40,
        ParameterPort = 0x80,
    };

    Port(void* data, DataType type, unsigned int id, const QString& name, PortDirection direction,
         int attributes = 0);
    Port(void* data, const QByteArray& customType, unsigned int id, const QString& name,
         PortDirection direction, int attributes = 0);
    ~Port();
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // Same type, id, name, unique id, colour and attributes; no links, no
    // node. Raster and graphic ports get a new empty value of their own.
    // The caller owns the copy.
    Port* clone() const;
    // Binds the port to its node; a parameter port finds its parameter.
    void restore(Node* node);
    unsigned int memoryUsage() const;

    void* data() const;
    void setData(void* data);
    DataType dataType() const;
    QByteArray customType() const;
    unsigned int id() const;
    QString name() const;
    QUuid uniqueId() const;
    Node* node() const;
    void setNode(Node* node);
    Color color() const;
    void setColor(const Color& color);
    int attributes() const;
    void setAttributes(int attributes, bool on);
    PortDirection direction() const;
    bool isInput() const;
    bool isParameter() const;
    bool isOptional() const;
    void setIsOptional(bool on);
    bool allowMultiple() const;
    void setAllowMultiple(bool on);
    bool isIndependent() const;
    void setIsIndependent(bool on);
    bool ownsData() const;
    void setOwnsData(bool on);
    // True until the input takes its first link; the node's
    // `initialConnect` runs only for that first link made as an edit, not
    // for links put back from a record.
    bool neverConnected() const;
    void setNeverConnected(bool never);

    void addConnection(Port* port);
    // Takes one listing of the port out. The first link is taken out by
    // moving the list's start past it, so a port losing its links in order
    // costs no more per link than one losing one: everything that reads the
    // list sees it gone, and the list is closed up when it is read whole
    // (connections()) or by closeUpConnections().
    void removeConnection(Port* port);
    void closeUpConnections() const;
    void removeAllConnections();
    QVector<Port*>& connections();
    const QVector<Port*>& connections() const;
    int connectionCount() const;
    bool isConnected() const;
    // Whether the port's links name `port`; a long list (an output feeding
    // many inputs) is answered from a count of its entries kept beside it,
    // so that linking k inputs one by one does not read k lists. GUI thread.
    bool isLinkedTo(const Port* port) const;
    Port* firstConnection() const;
    bool canConnect(const Port* other) const;

private:
    // Tells the node that a written field changed.
    void noteChange();
    Port();
    friend PackedWrites& operator<<(PackedWrites& out, Port* port);
    friend QDataStream& operator>>(QDataStream& stream, Port*& port);

    struct Impl;
    std::unique_ptr<Impl> d;
};

// The port record: id, data type, name, unique id, colour, attributes and
// the never-connected flag. No data, custom type, node or links.
QDataStream& operator<<(QDataStream& stream, Port* port);
// The same bytes, gathered with the fields around them.
PackedWrites& operator<<(PackedWrites& out, Port* port);
// Always hands back a new port; a record cut short leaves the remaining
// fields at their initial values (the node record reader checks the
// stream).
QDataStream& operator>>(QDataStream& stream, Port*& port);

} // namespace krel
