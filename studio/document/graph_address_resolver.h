#pragma once
// Turning addresses back into objects. The walk starts at a library item of
// the open project and goes down through the graphs and containers on its
// path, so it lives with the library, above the addresses themselves; with
// no project open nothing resolves.
//
// Threading: GUI thread only.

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
    // The object the address names, untyped (a node, a parameter or a bolt);
    // `ok` receives whether the walk reached its end.
    static void* resolve(const GraphAddress& address, bool* ok = nullptr);
    static Node* toNode(const GraphAddress& address);
    static Parameter* toParameter(const GraphAddress& address);
    // Bolts are nodes kept by a layer.
    static Node* bolt(const GraphAddress& address);
    static LibraryItem* toLibraryItem(const GraphAddress& address);
    // The graphs and contained nodes along the path, the outermost node not
    // included.
    static QList<Node*> toNodes(const GraphAddress& address);
    // "<item>/<member>/..."; "Not a Valid Address" for anything that does not
    // resolve to a node.
    static QString toHumanReadable(const GraphAddress& address);
    static GraphAddress fromHumanReadable(const QString& text);
};

} // namespace krel
