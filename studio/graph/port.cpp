/*
 * Implements a node's connection point: its flags, its colour, its list of linked ports and its
 * record in a stream. Linking is one-sided here, since addConnection() and removeConnection()
 * change this port's list alone, and the caller must do the same on the other port. The list may
 * carry removed links at its front, counted by `dropped`, so code in here either closes it up
 * first or allows for that number. A hash of link counts speeds up isLinkedTo() on long lists.
 * After a port is read from a stream, restore() has to bind it to its node.
 */
#include "studio/graph/port.h"

#include "kernel/geometry/fresh_uuid.h"
#include "kernel/geometry/packed_writes.h"
#include "kernel/geometry/read_strings.h"
#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"
#include "studio/core/core.h"
#include "studio/graph/link_counters.h"
#include "studio/graph/node.h"

#include <QColor>
#include <QHash>

#include <atomic>

namespace krel {

namespace {

// DataCustom has no case of its own and gets the unknown key; the custom-type constructor then
// replaces that colour with one looked up under the custom type.
QByteArray colorKey(DataType type)
{
    switch (type) {
    case DataRaster: return "krel.core.port.color.raster";
    case DataGraphic: return "krel.core.port.color.vector";
    case DataBool: return "krel.core.port.color.bool";
    case DataButton: return "krel.core.port.color.button";
    case DataDecimal: return "krel.core.port.color.double";
    case DataGraphAddress: return "krel.core.port.color.graph_address";
    case DataInteger: return "krel.core.port.color.integer";
    case DataLibraryItem: return "krel.core.port.color.library_item";
    case DataOption: return "krel.core.port.color.option";
    case DataPoint: return "krel.core.port.color.pointd";
    case DataColor: return "krel.core.port.color.color";
    case DataTransform: return "krel.core.port.color.transform";
    case DataMaterial: return "krel.core.port.color.material";
    case DataMask: return "krel.core.port.color.mask";
    case DataText: return "krel.core.port.color.string";
    case DataCurve: return "krel.core.port.color.curve";
    default: return "krel.core.port.color.unknown";
    }
}

Color colorFromSetting(const QByteArray& key, const QVariant& fallback)
{
    Color color;
    // Ports also exist without the application object (tools, tests).
    const QVariant setting = applicationSetting(key, fallback);
    // A setting that is missing or holds no valid colour leaves the default-constructed Color.
    const QColor qcolor = setting.value<QColor>();
    if (qcolor.isValid())
        color.fromQColor(qcolor);
    return color;
}

// The types that canConnect() lets mix with one another. Points, colours and the other types link
// only to their own type.
bool isScalar(DataType t)
{
    return t == DataBool || t == DataDecimal || t == DataInteger || t == DataOption || t == DataText;
}

} // namespace

struct Port::Impl
{
    void* data = nullptr;
    DataType type = DataUnknown;
    unsigned int id = 0;
    QString name;
    // Each new port starts with an id of its own; clone() and the stream reader overwrite it with
    // the id they carry over.
    QUuid uniqueId = freshUuid();
    QByteArray customType;
    Node* node = nullptr;
    Color color;
    QVector<Port*> connections;
    // How many links at the front of `connections` were taken out since
    // the list was last closed up: a port losing its links one by one in
    // order does not move the rest of the list each time.
    mutable int dropped = 0;
    int attributes = 0;
    bool neverConnected = true;
    // How often each port is listed in `connections`, kept while the list
    // is long; `countedSize` is the list's size it was kept for, so a list
    // changed some other way is counted afresh.
    mutable QHash<const Port*, int> counted;
    // No list has the size -1, so the start value means that nothing is counted yet.
    mutable int countedSize = -1;
    // Values the port made for itself; `data` may point at one of them.
    std::unique_ptr<Raster> ownRaster;
    std::unique_ptr<Graphic> ownGraphic;

    // Types other than raster and graphic leave `data` as it was.
    void makeOwnData(DataType type)
    {
        if (type == DataRaster) {
            ownRaster = std::make_unique<Raster>();
            data = ownRaster.get();
        } else if (type == DataGraphic) {
            ownGraphic = std::make_unique<Graphic>();
            data = ownGraphic.get();
        }
    }
};

Port::Port() : d(new Impl) {}

Port::Port(void* data, DataType type, unsigned int id, const QString& name, PortDirection direction,
           int attributes)
    : d(new Impl)
{
    d->data = data;
    d->type = type;
    d->id = id;
    d->name = name;
    d->attributes = attributes;
    // The bit is only recorded here. Destruction frees ownRaster and ownGraphic, not whatever
    // `data` points at.
    if (data)
        d->attributes |= OwnsData;
    // An output given non-null data and no other attributes ends up with 0x40 | 0x2 | 0x8 = 0x4A;
    // an input gets 0x40 | 0x1 = 0x41.
    d->attributes |= direction == OutputDirection ? (Output | AllowMultiple) : Input;
    d->color = colorFromSetting(colorKey(type), QVariant());
}

Port::Port(void* data, const QByteArray& customType, unsigned int id, const QString& name,
           PortDirection direction, int attributes)
    : Port(data, DataCustom, id, name, direction, attributes)
{
    d->customType = customType;
    d->color = colorFromSetting(customType, QColor(Qt::gray));
}

Port::~Port() = default;

Port* Port::clone() const
{
    // InputDirection is only a placeholder: the attributes are overwritten as a whole below, and
    // they carry the real direction.
    auto* copy = new Port(nullptr, d->type, d->id, d->name, InputDirection, 0);
    copy->d->uniqueId = d->uniqueId;
    copy->d->color = d->color;
    copy->d->attributes = d->attributes;
    copy->d->makeOwnData(d->type);
    return copy;
}

void Port::restore(Node* node)
{
    d->node = node;
    // The pointer is not part of the record, so a parameter port has to look its parameter up by
    // id again. With a null node the old pointer stays.
    if (node && isParameter())
        d->data = node->parameter(d->id);
}

unsigned int Port::memoryUsage() const
{
    return 8;
}

void* Port::data() const { return d->data; }
void Port::setData(void* data) { d->data = data; }
DataType Port::dataType() const { return d->type; }
QByteArray Port::customType() const { return d->customType; }
unsigned int Port::id() const { return d->id; }
QString Port::name() const { return d->name; }
QUuid Port::uniqueId() const { return d->uniqueId; }
Node* Port::node() const { return d->node; }
// Neither the node nor the data pointer is written to the record, so setting them reports no
// change, unlike the setters for recorded fields.
void Port::setNode(Node* node) { d->node = node; }
Color Port::color() const { return d->color; }
void Port::setColor(const Color& color)
{
    d->color = color;
    noteChange();
}
int Port::attributes() const { return d->attributes; }

// The argument is a mask, so several bits can be switched in one call.
void Port::setAttributes(int attributes, bool on)
{
    if (on)
        d->attributes |= attributes;
    else
        d->attributes &= ~attributes;
    noteChange();
}

// The Input bit alone decides: a port with neither direction bit counts as an output.
PortDirection Port::direction() const { return (d->attributes & Input) ? InputDirection : OutputDirection; }
bool Port::isInput() const { return d->attributes & Input; }
bool Port::isParameter() const { return d->attributes & ParameterPort; }
bool Port::isOptional() const { return d->attributes & Optional; }
void Port::setIsOptional(bool on) { setAttributes(Optional, on); }
bool Port::allowMultiple() const { return d->attributes & AllowMultiple; }
void Port::setAllowMultiple(bool on) { setAttributes(AllowMultiple, on); }
bool Port::isIndependent() const { return d->attributes & Independent; }
void Port::setIsIndependent(bool on) { setAttributes(Independent, on); }
bool Port::ownsData() const { return d->attributes & OwnsData; }
void Port::setOwnsData(bool on) { setAttributes(OwnsData, on); }
bool Port::neverConnected() const { return d->neverConnected; }
void Port::setNeverConnected(bool never)
{
    d->neverConnected = never;
    noteChange();
}

void Port::noteChange()
{
    // The port's fields are part of its node's record.
    if (d->node)
        d->node->noteStateChange();
}

namespace {

// Counts addConnection() calls over all ports and never goes down when links are removed. Relaxed
// order is enough because no other memory is published through it.
std::atomic<quint64> portLinksMadeCount {0};

} // namespace

quint64 portLinksMade()
{
    return portLinksMadeCount.load(std::memory_order_relaxed);
}

namespace {

// Below this many links a port's list is read instead of counted.
constexpr int kCountedLinks = 32;

} // namespace

void Port::closeUpConnections() const
{
    if (d->dropped == 0)
        return;
    // Entries before `dropped` are links already removed; the live ones move to the front in their
    // order.
    d->connections.remove(0, d->dropped);
    d->dropped = 0;
}

void Port::addConnection(Port* port)
{
    closeUpConnections();
    // The count is carried along only if it matched the list before the append. Short lists that
    // were never counted thus pay nothing for it.
    const bool kept = d->countedSize == d->connections.size();
    d->connections.append(port);
    if (kept) {
        ++d->counted[port];
        d->countedSize = d->connections.size();
    }
    portLinksMadeCount.fetch_add(1, std::memory_order_relaxed);
}
// With links A, B, C, removing A only sets `dropped` to 1. Removing C next closes the list up to
// B, C and then takes C out.
void Port::removeConnection(Port* port)
{
    // Taken before anything changes, so that it can be compared with the size the count was kept
    // for.
    const int size = d->connections.size() - d->dropped;
    const bool kept = d->countedSize == size;
    if (size > 0 && d->connections.at(d->dropped) == port) {
        // The first link: the list's start moves past it.
        if (++d->dropped == d->connections.size()) {
            d->connections.clear();
            d->dropped = 0;
        }
    } else {
        // Closing up must come first: removeOne() searches from the front and could otherwise hit
        // an already removed entry for the same port. If the port is not found, the live links and
        // their count stay as they were.
        closeUpConnections();
        if (!d->connections.removeOne(port))
            return;
    }
    if (!kept)
        return;
    const auto found = d->counted.find(port);
    // An entry that falls to zero has to go, because isLinkedTo() asks only whether the key
    // exists. A port listed twice stays until its second removal.
    if (found != d->counted.end() && --found.value() == 0)
        d->counted.erase(found);
    d->countedSize = d->connections.size() - d->dropped;
}
void Port::removeAllConnections()
{
    d->dropped = 0;
    d->connections.clear();
    d->counted.clear();
    d->countedSize = -1;
}
bool Port::isLinkedTo(const Port* port) const
{
    closeUpConnections();
    if (d->connections.size() < kCountedLinks)
        return d->connections.contains(const_cast<Port*>(port));
    // One pass over the list rebuilds the count; later calls are hash lookups for as long as the
    // sizes agree.
    if (d->countedSize != d->connections.size()) {
        d->counted.clear();
        for (const Port* p : qAsConst(d->connections))
            ++d->counted[p];
        d->countedSize = d->connections.size();
    }
    return d->counted.contains(port);
}
// Fetch the reference again after removeConnection(): taking out the first link can leave its
// entry at the front of the list until the next close-up.
QVector<Port*>& Port::connections()
{
    closeUpConnections();
    return d->connections;
}
const QVector<Port*>& Port::connections() const
{
    closeUpConnections();
    return d->connections;
}
// Subtracting `dropped` gives the live number without moving the list.
int Port::connectionCount() const { return d->connections.size() - d->dropped; }
bool Port::isConnected() const { return d->connections.size() > d->dropped; }
Port* Port::firstConnection() const
{
    return d->connections.size() > d->dropped ? d->connections.at(d->dropped) : nullptr;
}

bool Port::canConnect(const Port* other) const
{
    if (!other)
        return false;
    // Equal Input bits mean two inputs or two outputs, which cannot be linked.
    if ((d->attributes & Input) == (other->d->attributes & Input))
        return false;
    // Two ports that have no node yet compare equal here and are refused as well.
    if (d->node == other->d->node)
        return false;
    // Decimal to text passes because both are scalar; point to decimal does not. Existing links
    // and AllowMultiple are not looked at here.
    return d->type == other->d->type || (isScalar(d->type) && isScalar(other->d->type));
}

QDataStream& operator<<(QDataStream& stream, Port* port)
{
    PackedWrites out(stream);
    out << port;
    return stream;
}

PackedWrites& operator<<(PackedWrites& out, Port* port)
{
    if (!port) {
        // A hole in a port list would shift every later field.
        Port blank;
        // The hole reads back as a real port with id 0 and unknown type, not as null.
        return out << &blank;
    }
    // Order and widths must match the reader below. The id passes through qint32 and back to
    // unsigned unchanged: 4294967295 is written as -1 and read as 4294967295.
    const Port::Impl& d = *port->d;
    return out << qint32(d.id) << qint32(d.type) << d.name << d.uniqueId << d.color << qint32(d.attributes)
               << d.neverConnected;
}

QDataStream& operator>>(QDataStream& stream, Port*& port)
{
    port = new Port();
    Port::Impl& d = *port->d;
    // Read into fixed-width locals that start at zero, then converted to the field types.
    qint32 id = 0;
    qint32 type = 0;
    qint32 attributes = 0;
    stream >> id >> type >> d.name >> d.uniqueId >> d.color >> attributes >> d.neverConnected;
    d.id = unsigned(id);
    d.type = DataType(type);
    d.attributes = attributes;
    d.name = sharedReadString(d.name);
    // A raster parameter port gets no raster of its own, since restore() points its data at the
    // node's parameter.
    if (d.type == DataGraphic || (d.type == DataRaster && !port->isParameter()))
        d.makeOwnData(d.type);
    return stream;
}

} // namespace krel
