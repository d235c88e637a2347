#include "plugins/standard/commands/library/plugin_utils.h"

namespace krel::standard {

QList<Node*> PluginUtils::addItemsToScene(const QVector<LibraryItem*>& items, Scene* scene)
{
    // The framework's graph utilities insert library items into scenes;
    // this entry point is kept for plug-ins that name it.
    Q_UNUSED(items)
    Q_UNUSED(scene)
    return {};
}

} // namespace krel::standard
