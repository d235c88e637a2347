#pragma once
// Reading a graph address back goes through the library of the open
// project and down through its node items' graphs, floors above the
// address. The node kinds' floor installs the one resolver when the
// library loads (studio/nodes/graph_address_resolution.cpp); the address's
// reading members ask it, and answer nothing while none is installed.

#include "studio/parameters/graph_address.h"

#include <QList>
#include <QString>

namespace krel {

class LibraryItem;
class Node;
class Parameter;

class GraphAddressResolver
{
public:
    virtual ~GraphAddressResolver() = default;

    // What the members of `GraphAddress` of the same names answer.
    virtual void* resolve(const GraphAddress& address, bool* ok) const = 0;
    virtual Node* toNode(const GraphAddress& address) const = 0;
    virtual Parameter* toParameter(const GraphAddress& address) const = 0;
    virtual Node* bolt(const GraphAddress& address) const = 0;
    virtual LibraryItem* toLibraryItem(const GraphAddress& address) const = 0;
    virtual QList<Node*> toNodes(const GraphAddress& address) const = 0;
    virtual QString toHumanReadable(const GraphAddress& address) const = 0;
    virtual GraphAddress fromHumanReadable(const QString& text) const = 0;

    // The resolver installed; null before.
    static const GraphAddressResolver* installed();
    static void install(const GraphAddressResolver* resolver);
};

} // namespace krel
