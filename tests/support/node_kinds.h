#pragma once
// Registering the node kinds a test builds with in the process-wide plug-in
// factory, under their own ids as titles.

#include "studio/plugins/plugin_factory.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>

namespace krel::test {

inline void registerNodeKind(const QByteArray& id, std::function<Node*()> make,
                             qint32 attributes = NodeInformation::CreateNodeMenus)
{
    NodeInformation info(std::move(make));
    info.id = id;
    info.title = QString::fromUtf8(id);
    info.attributes = attributes;
    PluginFactory::current()->registerPluginNode(info);
}

} // namespace krel::test
