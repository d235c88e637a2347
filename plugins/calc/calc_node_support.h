#pragma once
// What every node kind of the parameter-node plug-in shares: the shape of
// its registration record and its one parameter group.

#include "studio/plugins/node_information.h"

#include <QByteArray>
#include <QVector>

#include <functional>
#include <initializer_list>

namespace krel {

class Node;
class NodeCache;
class ParameterLayout;

namespace calc {

// Every parameter of these kinds re-evaluates its node when it changes.
constexpr unsigned int kDirty = 0x82;

// A record for a kind that works on no content (data types 0 and 0).
NodeInformation nodeInfo(const QByteArray& id, std::function<Node*()> factory,
                         const QVector<QByteArray>& categories, qint32 menuBits);

// One group titled with the kind's translated id, showing `ids` in order
// from the cache's values, added to the layout before the node's own rows.
void addParameterGroup(const Node* node, NodeCache* cache, ParameterLayout* layout,
                       std::initializer_list<unsigned int> ids);

} // namespace calc
} // namespace krel
