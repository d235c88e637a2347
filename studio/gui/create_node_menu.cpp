#include "studio/gui/create_node_menu.h"

#include "studio/core/core.h"
#include "studio/core/icon_factory.h"
#include "studio/plugins/node_information.h"

#include <QAction>

namespace krel {

namespace {

// The localised text of an id; the id itself without an application.
QString textFor(const QByteArray& id)
{
    return translateString(id);
}

// The sub-menu of `menu` for a category, made when missing.
QMenu* subMenu(QMenu* menu, const QByteArray& category)
{
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (action->menu() && action->menu()->property("krelCategory").toByteArray() == category)
            return action->menu();
    }
    auto* child = new QMenu(textFor(category), menu);
    child->setProperty("krelCategory", category);
    menu->addMenu(child);
    return child;
}

} // namespace

CreateNodeMenu::CreateNodeMenu(const QString& title, const QByteArray& category, QWidget* parent)
    : QMenu(title.isEmpty() ? QStringLiteral("Nodes") : title, parent), m_category(category)
{
}

void CreateNodeMenu::addNode(const QByteArray& id, const QVector<QByteArray>& categories)
{
    QMenu* menu = this;
    for (const QByteArray& category : categories) {
        if (category == m_category)
            continue;
        menu = subMenu(menu, category);
    }

    const QString text = textFor(id);
    auto* action = new QAction(text, menu);
    action->setData(id);
    if (IconFactory* icons = core::icons()) {
        if (icons->containsIcon(id))
            action->setIcon(createIcon(id, QSize(16, 16)));
    }
    QAction* before = nullptr;
    const QList<QAction*> actions = menu->actions();
    for (QAction* existing : actions) {
        if (!existing->menu() && !existing->isSeparator() && existing->text() > text) {
            before = existing;
            break;
        }
    }
    menu->insertAction(before, action);
}

void CreateNodeMenu::addNode(const NodeInformation& info)
{
    addNode(info.id, info.categories);
}

} // namespace krel
