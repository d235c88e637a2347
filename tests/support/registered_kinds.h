#pragma once
// Every node kind a plug-in registry offers, by id, sorted and once each:
// what the tests that walk the whole registry go through. A kind listed
// without an id is named by the node its factory makes.

#include "studio/graph/node.h"
#include "studio/plugins/node_information.h"
#include "studio/plugins/plugin_factory.h"

#include <QByteArray>

#include <algorithm>
#include <memory>
#include <vector>

namespace krel::test {

inline std::vector<QByteArray> registeredKinds(PluginFactory* registry)
{
    std::vector<QByteArray> kinds;
    if (!registry)
        return kinds;
    for (const NodeInformation& info : registry->nodesWithAttributes(-1)) {
        QByteArray kind = info.id;
        if (kind.isEmpty() && info.factory) {
            std::unique_ptr<Node> probe(info.factory());
            kind = probe ? probe->nodeType() : QByteArray();
        }
        if (!kind.isEmpty())
            kinds.push_back(kind);
    }
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    return kinds;
}

} // namespace krel::test
