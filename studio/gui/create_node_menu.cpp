/*
 * Builds the menu tree one node at a time. addNode walks the category path from the menu itself,
 * letting findCategoryMenu find or make each level, and then inserts the action into the last one.
 * Both insertions look for the first entry that must come after the new one, so the order holds
 * only while entries are added through these methods.
 */
#include "studio/gui/create_node_menu.h"

#include "studio/core/core.h"
#include "studio/core/icon_factory.h"
#include "studio/plugins/node_information.h"

#include <QAction>
#include <QVariant>

namespace krel {

CreateNodeMenu::CreateNodeMenu(const QString& title, const QByteArray& rootCategory)
    : QMenu(title.isEmpty() ? QStringLiteral("Nodes") : title), m_rootCategory(rootCategory)
{
}

QAction* CreateNodeMenu::createActionForNode(const QByteArray& nodeId)
{
    auto* action = new QAction(translateString(nodeId), nullptr);
    IconFactory* icons = core::icons();
    if (icons && icons->containsIcon(nodeId))
        action->setIcon(icons->createIcon(nodeId, QSize()));
    action->setData(QVariant(nodeId));
    return action;
}

void CreateNodeMenu::addNode(const QByteArray& nodeId, const QVector<QByteArray>& categories)
{
    QMenu* target = this;
    // The root category is skipped wherever it stands in the path. With root "a", the path a, b, c
    // ends in submenu c inside b; an empty path puts the action into this menu.
    for (const QByteArray& category : categories) {
        if (category != m_rootCategory)
            target = findCategoryMenu(target, category);
    }

    QAction* action = createActionForNode(nodeId);
    // The menu that lists the action keeps it.
    action->setParent(target);
    const QString text = action->text();
    QAction* before = nullptr;
    const QList<QAction*> actions = target->actions();
    for (QAction* existing : actions) {
        if (existing->menu())
            continue;
        // Only a greater title stops the search, so an action with an equal title goes after the
        // existing one. When none is greater, before stays null and insertAction appends.
        if (existing->text() > text) {
            before = existing;
            break;
        }
    }
    target->insertAction(before, action);
}

void CreateNodeMenu::addNode(const NodeInformation& info)
{
    addNode(info.id, info.categories);
}

void CreateNodeMenu::addNodes(const QList<NodeInformation>& infos)
{
    for (const NodeInformation& info : infos)
        addNode(info);
}

QMenu* CreateNodeMenu::findCategoryMenu(QMenu* menu, const QByteArray& category)
{
    if (!menu)
        return nullptr;
    const QList<QMenu*> children = menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    for (QMenu* child : children) {
        // Submenus are matched by the untranslated id, so two categories with the same translated
        // title stay apart.
        if (child->property("id").toByteArray() == category)
            return child;
    }
    const QString title = translateString(category);
    auto* submenu = new QMenu(title, menu);
    submenu->setProperty("id", category);
    QAction* before = nullptr;
    const QList<QAction*> actions = menu->actions();
    for (QAction* existing : actions) {
        // The first plain action also ends the search, which keeps a new submenu ahead of the
        // actions even when its title sorts after theirs.
        if (!existing->menu() || existing->text() > title) {
            before = existing;
            break;
        }
    }
    menu->insertMenu(before, submenu);
    return submenu;
}

} // namespace krel
