/*
 * Builds a context menu for a set of nodes and turns a choice in its bolt sub-menu into a new
 * bolt. Both constructors go through build(), which adds the defined entries first and the
 * sub-menu after them; createBolt() then reads the bolt kind from the chosen action's data.
 */
#include "studio/gui/node_menu.h"

#include "studio/gui/krel_core.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/gui/create_node_menu.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/menu_factory.h"
#include "studio/plugins/node_information.h"
#include "studio/plugins/plugin_factory.h"

#include <QAction>

namespace krel {

NodeMenu::NodeMenu(QList<Node*> nodes) : QMenu(nullptr)
{
    build(nodes);
}

NodeMenu::NodeMenu(Node* node) : QMenu(nullptr)
{
    build(QList<Node*>{node});
}

void NodeMenu::build(const QList<Node*>& nodes)
{
    KrelCore* core = KrelCore::instance();
    if (core && core->gui() && core->gui()->menus())
        core->gui()->menus()->populateMenu(this, QByteArrayLiteral("krel.core.menus.node"), nullptr);
    setAttribute(Qt::WA_DeleteOnClose);

    for (Node* node : nodes) {
        if (!node || !(node->attributes() & Node::LayerAttribute))
            continue;
        addSeparator();
        QList<NodeInformation> bolts;
        if (core && PluginFactory::installed())
            bolts = PluginFactory::installed()->nodesWithAttributes(NodeInformation::BoltMenus);
        auto* menu = new CreateNodeMenu(QStringLiteral("Create Bolt"), QByteArray());
        // Setting a parent without flags would reset the window flags, and the sub-menu would no
        // longer be a popup. The parent also makes this menu its owner.
        menu->setParent(this, menu->windowFlags());
        menu->addNodes(bolts);
        addMenu(menu);
        connect(menu, &QMenu::triggered, this, &NodeMenu::createBolt);
        m_boltMenu = menu;
        // One sub-menu serves the whole selection, so the first layer found ends the search.
        break;
    }
}

void NodeMenu::createBolt(QAction* action)
{
    if (!action)
        return;
    GraphUtils::addBoltToScene(action->data().toByteArray(), true, true, QList<Layer*>());
}

void NodeMenu::deleteBolt() {}

} // namespace krel
