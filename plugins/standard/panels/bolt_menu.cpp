/*
 * Builds a menu that creates bolts of the registered kinds and deletes the bolt it was opened on.
 * Both constructors end in build, and which of the two pointers is set decides the rest: a bolt
 * enables Delete, while a layer becomes the target of a new bolt.
 */
#include "plugins/standard/panels/bolt_menu.h"

#include "studio/commands/delete_bolt_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/bolt.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/gui/create_node_menu.h"
#include "studio/plugins/node_information.h"
#include "studio/plugins/plugin_factory.h"

namespace krel::standard {

BoltMenu::BoltMenu(Bolt* bolt, QWidget* parent) : QMenu(parent), m_bolt(bolt) { build(); }

BoltMenu::BoltMenu(Layer* layer, QWidget* parent) : QMenu(parent), m_layer(layer) { build(); }

void BoltMenu::build()
{
    QList<NodeInformation> kinds = PluginFactory::current()->nodesWithAttributes(NodeInformation::BoltMenus);
    auto* create = new CreateNodeMenu(QStringLiteral("Create Bolt"), QByteArray());
    // Setting a parent alone would reset the window flags and turn the popup into an embedded
    // child widget, so its own flags are passed along.
    create->setParent(this, create->windowFlags());
    create->addNodes(kinds);
    kinds.clear();
    addMenu(create);
    m_createMenu = create;
    connect(create, &QMenu::triggered, this, &BoltMenu::createBolt);
    m_deleteAction = addAction(QStringLiteral("Delete"), this, &BoltMenu::deleteBolt);
    m_deleteAction->setEnabled(m_bolt != nullptr);
}

void BoltMenu::createBolt(QAction* action)
{
    if (!action)
        return;
    // Stays empty when the menu was opened on a bolt.
    QList<Layer*> layers;
    if (m_layer)
        layers.append(m_layer);
    GraphUtils::addBoltToScene(action->data().toByteArray(), true, true, layers);
}

void BoltMenu::deleteBolt()
{
    Bolt* bolt = m_bolt;
    KrelCore* core = KrelCore::instance();
    if (!bolt || !core)
        return;
    // Cleared first, so a second trigger finds no bolt and returns instead of deleting it twice.
    m_bolt = nullptr;
    // The undo step is made while the bolt is still alive and in its layer; the selection and the
    // layer let go of it before the delete.
    if (UndoManager* undo = UndoManager::current())
        undo->push(new DeleteBoltUndo(bolt));
    if (SelectionManager* selection = core::selection())
        selection->clearSelection();
    if (Layer* layer = bolt->layer())
        layer->removeBolt(bolt);
    bolt->destroy();
    delete bolt;
}

} // namespace krel::standard
