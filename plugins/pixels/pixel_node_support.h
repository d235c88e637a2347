#pragma once
// What every node kind of the raster plug-in shares: its registration
// record and its parameter group.

#include "studio/plugins/node_information.h"

#include <QByteArray>

#include <initializer_list>

namespace krel {

class Node;
class NodeCache;
class ParameterLayout;

// A record of a raster kind: Raster first, then `category` when not empty;
// input and output data types as given.
NodeInformation rasterNodeInfo(const QByteArray& id, std::function<Node*()> factory, const QByteArray& category,
                               qint32 inputType = 1, qint32 outputType = 1);

// One group titled with the translation of the kind's id, holding the
// parameters in the given order, appended after what the base laid out.
void addNodeGroup(NodeCache* cache, ParameterLayout* layout, const QByteArray& id,
                  std::initializer_list<unsigned int> parameters);

} // namespace krel
