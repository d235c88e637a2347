/*
 * Stores a graph address as a parameter value, together with the root it is rooted at, the type
 * names it allows and a block list. The free functions read and write counted lists of addresses
 * and type names, and the parameter's own record is built from them: base record, block list,
 * types, root. Reading collects these three into locals and takes them over only when the stream
 * is still good. Events reach the value through the model.
 */
#include "studio/parameters/graph_address_parameter.h"

#include "kernel/geometry/read_strings.h"
#include "kernel/geometry/stream_utils.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/event_code.h"

namespace krel {

const QByteArray GraphAddressParameter::TypeName = QByteArrayLiteral("krel.core.parameter.graph_address");

GraphAddress addressFromVariant(const QVariant& value)
{
    return value.canConvert<GraphAddress>() ? value.value<GraphAddress>() : GraphAddress();
}

namespace {

// A list as its count, then its entries; the reader allocates only for
// entries the stream holds.
template <class T>
void writeCountedList(QDataStream& stream, const QVector<T>& list)
{
    stream << quint32(list.size());
    for (const T& entry : list)
        stream << entry;
}

// The entries go into a fresh vector, so a successful read replaces what the caller's list held,
// and a failed one leaves it untouched. The count is widened to 64 bits so that a value above
// 2147483647 stays positive.
template <class T>
bool readCountedList(QDataStream& stream, QVector<T>& list)
{
    quint32 count = 0;
    stream >> count;
    QVector<T> read;
    if (!readCountedEntries<T>(stream, std::int64_t(count), read))
        return false;
    list = read;
    return true;
}

} // namespace

void writeAddressList(QDataStream& stream, const QVector<GraphAddress>& list)
{
    writeCountedList(stream, list);
}

bool readAddressList(QDataStream& stream, QVector<GraphAddress>& list)
{
    return readCountedList(stream, list);
}

void writeTypeList(QDataStream& stream, const QVector<QByteArray>& list)
{
    writeCountedList(stream, list);
}

bool readTypeList(QDataStream& stream, QVector<QByteArray>& list)
{
    if (!readCountedList(stream, list))
        return false;
    // Every node of a kind allows the same few types.
    list = sharedReadNameList(list);
    return true;
}

GraphAddressParameter::GraphAddressParameter() = default;

GraphAddressParameter::GraphAddressParameter(unsigned int id, const GraphAddress& rootAddress,
                                             const QVector<QByteArray>& allowedTypes,
                                             const GraphAddress& value, unsigned int dirty)
    : Parameter(id, QVariant::fromValue(value), dirty, 0, DataGraphAddress),
      m_allowedTypes(allowedTypes),
      m_rootAddress(rootAddress)
{
}

bool GraphAddressParameter::setValue(const QVariant& value)
{
    return Parameter::setValue(value);
}

// An estimate with 40 bytes on top of the addresses: a root and a value of one element each, with
// both lists empty, give 60 + 60 + 40 = 160.
unsigned int GraphAddressParameter::memoryUsage() const
{
    qint64 total = m_rootAddress.memoryUsage() + addressFromVariant(value()).memoryUsage() + 40;
    for (const GraphAddress& a : m_blockList)
        total += a.memoryUsage();
    for (const QByteArray& t : m_allowedTypes)
        total += t.size();
    return unsigned(total);
}

unsigned int GraphAddressParameter::valueMemoryUsage(const QVariant& value) const
{
    return unsigned(addressFromVariant(value).memoryUsage() + 16);
}

// When `other` is of another kind, only the base part is copied and the lists and root stay as
// they were.
void GraphAddressParameter::copyFrom(Parameter& other)
{
    Parameter::copyFrom(other);
    if (auto* o = dynamic_cast<GraphAddressParameter*>(&other)) {
        m_blockList = o->m_blockList;
        m_allowedTypes = o->m_allowedTypes;
        m_rootAddress = o->m_rootAddress;
    }
}

void GraphAddressParameter::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    Parameter::readFromStream(stream, version);
    QVector<GraphAddress> blocked;
    QVector<QByteArray> types;
    GraphAddress root;
    if (!readAddressList(stream, blocked) || !readTypeList(stream, types))
        return;
    // Reading an address stops quietly at a short element and can leave a partial path, so the
    // status check below is what keeps a cut-off root out of the parameter.
    stream >> root;
    if (stream.status() != QDataStream::Ok)
        return;
    m_blockList = blocked;
    m_allowedTypes = types;
    m_rootAddress = root;
}

void GraphAddressParameter::writeToStream(QDataStream& stream)
{
    Parameter::writeToStream(stream);
    writeAddressList(stream, m_blockList);
    writeTypeList(stream, m_allowedTypes);
    stream << m_rootAddress;
}

void GraphAddressParameter::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(sender)
    Q_UNUSED(a)
    Q_UNUSED(b)
    if (code != 43 && code != MaterialChanged)
        return;
    // Sends the value already held, under the refresh role; without a model the event has no
    // effect.
    if (AbstractParameterModel* m = model())
        m->setParameterData(id(), RefreshRole, value());
}

} // namespace krel
