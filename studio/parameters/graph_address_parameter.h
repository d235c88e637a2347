#pragma once
// A reference to a node inside a graph, held as its address. Every node's
// parameter 0 is one, rooted at the node itself.
//
// Scaffolding: identity, root address, allowed types and the refresh
// reaction exist; the block list, stream fields and memory estimate come
// with the reference parameter kinds.

#include "studio/parameters/event_dispatcher.h"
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

    void copyFrom(Parameter& other) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;

    GraphAddress rootAddress() const { return m_rootAddress; }
    QVector<QByteArray> allowedTypes() const { return m_allowedTypes; }
    void setAllowedTypes(const QVector<QByteArray>& types) { m_allowedTypes = types; }

private:
    QVector<QByteArray> m_allowedTypes;
    GraphAddress m_rootAddress;
};

} // namespace krel
