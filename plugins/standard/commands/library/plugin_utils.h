#pragma once
// Library items into a scene: nothing is inserted here (the framework's
// graph utilities insert library items); node items and internal raster
// items are told apart from the others.
//
// Stateless.

#include <QList>
#include <QVector>

namespace krel {
class LibraryItem;
class Node;
class Scene;
} // namespace krel

namespace krel::standard {

class PluginUtils
{
public:
    // Adds nothing and returns an empty list.
    static QList<Node*> addItemsToScene(const QVector<LibraryItem*>& items, Scene* scene);
};

} // namespace krel::standard
