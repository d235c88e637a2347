#pragma once
// A reference to a node inside a graph, held as its address. Every node's
// parameter 0 is one, rooted at the node itself.

#include "studio/core/event_dispatcher.h"
#include "studio/parameters/graph_address.h"
#include "studio/parameters/parameter.h"

#include <QVector>

namespace krel {

class GraphAddressParameter : public Parameter, public IEventListener
{
public:
    static const QByteArray TypeName;

    GraphAddressParameter();
    GraphAddressParameter(unsigned int id, const GraphAddress& rootAddress,
                          const QVector<QByteArray>& allowedTypes, const GraphAddress& value,
                          unsigned int dirty);

    bool setValue(const QVariant& value) override;
    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;
    void copyFrom(Parameter& other) override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;
    // 43 and 44 re-send the value as refresh data, so the node re-evaluates.
    void receiveEvent(int code, void* sender, void* a, void* b) override;

    GraphAddress rootAddress() const { return m_rootAddress; }
    void setRootAddress(const GraphAddress& address) { m_rootAddress = address; }
    QVector<QByteArray> allowedTypes() const { return m_allowedTypes; }
    void setAllowedTypes(const QVector<QByteArray>& types) { m_allowedTypes = types; }
    QVector<GraphAddress> blockList() const { return m_blockList; }
    void setBlockList(const QVector<GraphAddress>& list) { m_blockList = list; }

private:
    QVector<QByteArray> m_allowedTypes;
    QVector<GraphAddress> m_blockList;
    GraphAddress m_rootAddress;
};

// The address a variant holds; an empty address for anything else.
GraphAddress addressFromVariant(const QVariant& value);

// Shared by the reference kinds' records: a uint32 count, then each entry.
// A count beyond what the stream holds fails at the first short entry.
void writeAddressList(QDataStream& stream, const QVector<GraphAddress>& list);
bool readAddressList(QDataStream& stream, QVector<GraphAddress>& list);
void writeTypeList(QDataStream& stream, const QVector<QByteArray>& list);
bool readTypeList(QDataStream& stream, QVector<QByteArray>& list);

} // namespace krel
