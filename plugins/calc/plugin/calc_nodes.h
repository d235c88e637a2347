#pragma once
// The registration records of the plug-in's node kinds, in the order the
// plug-in hands them to the registry (that order is what menus keep).

#include "studio/plugins/node_information.h"

#include <QVector>

namespace krel {
namespace calc {

QVector<NodeInformation> calcNodeInfos();

} // namespace calc
} // namespace krel
