/*
 * Builds menu bars, menus and tool bars from JSON descriptions. parseMenuJson turns each entry of
 * "menus" into a tree of MenuItem and keeps it by id, merging trees that share one. The populate
 * methods look a tree up and hand it to buildEntries, which orders the children and adds an
 * action, separator, widget or submenu for each. Submenus go through menuItemToQMenu, which calls
 * buildEntries again, so nesting is handled by recursion. Commands are resolved in a
 * CommandContainer, tools through the tool manager.
 */
#include "studio/gui/menu_factory.h"

#include "studio/commands/command.h"
#include "studio/commands/command_container.h"
#include "studio/commands/command_manager.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/core/logging.h"
#include "studio/tools/tool_manager.h"
#include "studio/widgets/toolbar_spacer.h"
#include "studio/widgets/toolbar_swatch.h"

#include <QAction>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace krel {

namespace menu_factory_detail {

MenuItem::ItemType itemTypeFromWord(const QString& word)
{
    // The position of a word is cast straight to ItemType, so this order must match the enum:
    // "menubar" is 0 and "tool" is 4. A new type needs its word at the same place.
    static const char* const words[] = {"menubar",     "toolbar", "menu",       "command",      "tool",  "placeholder",
                                        "divider",     "stretch", "fillswatch", "strokeswatch", "spacer"};
    for (int i = 0; i < int(sizeof(words) / sizeof(words[0])); ++i) {
        if (word == QLatin1String(words[i]))
            return MenuItem::ItemType(i);
    }
    return MenuItem::NoType;
}

// A JSON number as an int: fractions, non-numbers and values outside the
// int range read as 0 (a cast of those would be undefined).
int integerOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range is tested before the cast: 3.0 gives 3, while 2.5 and 3000000000 give 0.
    if (!std::isfinite(number) || number != std::floor(number) || number < double(std::numeric_limits<int>::min())
        || number > double(std::numeric_limits<int>::max()))
        return 0;
    return int(number);
}

} // namespace menu_factory_detail

using namespace menu_factory_detail;

MenuItem::MenuItem(const QJsonObject& object)
{
    // Without a "type" key the member's default stays, whereas an unknown word sets NoType.
    // "amount" keeps its default in the same way when absent.
    if (object.contains(QLatin1String("type")))
        type = itemTypeFromWord(object.value(QLatin1String("type")).toString());
    id = object.value(QLatin1String("id")).toString().toLatin1();
    text = object.value(QLatin1String("text")).toString();
    const QString sortWord = object.value(QLatin1String("sort")).toString();
    if (sortWord == QLatin1String("name"))
        sort = SortByName;
    else if (sortWord == QLatin1String("priority"))
        sort = SortByPriority;
    priority = integerOf(object.value(QLatin1String("priority")));
    if (object.contains(QLatin1String("amount")))
        amount = integerOf(object.value(QLatin1String("amount")));
    const QJsonArray children = object.value(QLatin1String("items")).toArray();
    for (const QJsonValue& child : children) {
        // Entries that are not objects are skipped; the others are built recursively.
        if (child.isObject())
            items.append(MenuItem(child.toObject()));
    }
}

// Children with the same id are merged level by level and the rest appended: Open merged with Save
// and Open gives Open, Save. The item's own type, text, sort and amount are kept.
void MenuItem::merge(MenuItem& other)
{
    // Copied first: merging an item into itself must not walk a list that
    // grows under it.
    const QVector<MenuItem> incoming = other.items;
    for (const MenuItem& child : incoming) {
        MenuItem* match = nullptr;
        // Children without an id, such as plain dividers, never match, so each merge appends them
        // again.
        if (!child.id.isEmpty()) {
            for (MenuItem& mine : items) {
                if (mine.id == child.id) {
                    match = &mine;
                    break;
                }
            }
        }
        if (match) {
            // merge takes a non-const reference and the incoming child is const, hence the copy.
            MenuItem copy = child;
            match->merge(copy);
        } else {
            items.append(child);
        }
    }
    // A zero priority counts as not set, so the first nonzero one wins.
    if (other.priority != 0 && priority == 0)
        priority = other.priority;
}

struct MenuFactory::Impl {
    QHash<QByteArray, MenuItem> items;
};

MenuFactory::MenuFactory() : d(std::make_unique<Impl>()) {}

MenuFactory::~MenuFactory() = default;

bool MenuFactory::parseMenuJson(const QJsonDocument& document, bool merge)
{
    if (!document.isObject()) {
        qCWarning(lcGui) << "Json is not formatted properly.";
        return false;
    }
    const QJsonObject root = document.object();
    // A document without "menus" is accepted and leaves the stored menus alone, even when merge is
    // false.
    if (!root.contains(QLatin1String("menus")))
        return true;
    // Drops only what earlier documents left. Two entries with the same id inside this document
    // are still merged below.
    if (!merge)
        d->items.clear();
    const QJsonArray menus = root.value(QLatin1String("menus")).toArray();
    for (const QJsonValue& element : menus) {
        MenuItem item(element.toObject());
        auto existing = d->items.find(item.id);
        if (existing != d->items.end())
            existing->merge(item);
        else
            d->items.insert(item.id, item);
    }
    return true;
}

// The pointer leads into the hash, so it must not be kept across a call of parseMenuJson.
const MenuItem* MenuFactory::item(const QByteArray& id) const
{
    auto it = d->items.constFind(id);
    return it == d->items.constEnd() ? nullptr : &*it;
}

QList<QByteArray> MenuFactory::rootIds() const
{
    return d->items.keys();
}

namespace menu_factory_detail {

// Only chooses the wording of the log message; what gets built depends on the template type in
// buildEntries.
enum class Target { MenuBar, Menu, ToolBar };

CommandContainer* containerOrRoot(CommandContainer* container)
{
    if (container)
        return container;
    CommandManager* commands = core::commands();
    return commands ? commands->rootContainer() : nullptr;
}

QVector<MenuItem> orderedChildren(const MenuItem& item)
{
    QVector<MenuItem> children = item.items;
    if (item.sort == MenuItem::SortByPriority) {
        // Highest first: 0, 10, 5 becomes 10, 5, 0. Entries of equal priority have no guaranteed
        // order.
        std::sort(children.begin(), children.end(),
                  [](const MenuItem& a, const MenuItem& b) { return a.priority > b.priority; });
    } else if (item.sort == MenuItem::SortByName) {
        // Each title is translated once, not once per comparison.
        QVector<QPair<QString, int>> titles;
        // Pairs each translated id with its index, so the items can be picked in title order
        // afterwards. QString compares by character code, so "Zoom" comes before "apply".
        titles.reserve(children.size());
        for (int i = 0; i < children.size(); ++i)
            titles.append({translateString(children.at(i).id), i});
        std::sort(titles.begin(), titles.end(),
                  [](const QPair<QString, int>& a, const QPair<QString, int>& b) { return a.first < b.first; });
        QVector<MenuItem> sorted;
        sorted.reserve(children.size());
        for (const auto& title : titles)
            sorted.append(children.at(title.second));
        children = sorted;
    }
    return children;
}

// An action already known to the container is reused; a command is created only when there is
// none. Null means the entry is left out.
QAction* commandAction(CommandContainer* container, const QByteArray& id)
{
    if (!container)
        return nullptr;
    if (QAction* action = container->actionForCommandId(id))
        return action;
    Command* command = container->createCommand(id);
    return command ? command->action() : nullptr;
}

QAction* toolAction(const QByteArray& id)
{
    ToolManager* tools = core::tools();
    return tools ? tools->actionForToolId(id) : nullptr;
}

// Only logs; the caller goes on with the next entry.
void reportUnsupported(Target target, MenuItem::ItemType type)
{
    const char* where = target == Target::MenuBar ? "unsuported in menubar: "
                        : target == Target::Menu  ? "unsuported in menu: "
                                                  : "unsuported in toolbar: ";
    qCDebug(lcGui).noquote() << QLatin1String(where) + QString::number(int(type));
}

// The one loop behind the three populate operations and menuItemToQMenu.
// `nested` is the container handed to submenus.
template <class T>
void buildEntries(T* target, Target kind, const MenuItem& item, QWidget* parent, CommandContainer* container,
                  CommandContainer* nested)
{
    (void)parent;
    (void)nested;
    // Affects the commands of this level only; `nested` is passed on as it came, even when null.
    container = containerOrRoot(container);
    const QVector<MenuItem> children = orderedChildren(item);
    for (const MenuItem& child : children) {
        switch (child.type) {
        case MenuItem::Menu:
            // Must be decided at compile time, because QToolBar has no addMenu and the other
            // branch would not compile for it.
            if constexpr (std::is_same_v<T, QToolBar>) {
                reportUnsupported(kind, child.type);
            } else {
                QMenu* submenu = menuItemToQMenu(child, parent, nested);
                // addMenu does not take ownership, so the submenu is given a parent next. The
                // window flags are passed along because setParent without them would clear the
                // popup flag.
                target->addMenu(submenu);
                // The target keeps what it received.
                submenu->setParent(target, submenu->windowFlags());
            }
            break;
        case MenuItem::Command:
            // QWidget::addAction lists the action without owning it, so the same one can appear in
            // several menus and tool bars.
            if (QAction* action = commandAction(container, child.id))
                target->QWidget::addAction(action);
            break;
        case MenuItem::Tool:
            if (QAction* action = toolAction(child.id))
                target->QWidget::addAction(action);
            break;
        case MenuItem::Placeholder:
            // Makes a new action with nothing connected to it, showing the text from the JSON
            // untranslated.
            target->addAction(child.text);
            break;
        case MenuItem::Divider:
            target->addSeparator();
            break;
        case MenuItem::Stretch:
        case MenuItem::FillSwatch:
        case MenuItem::StrokeSwatch:
        case MenuItem::Spacer:
            if constexpr (std::is_same_v<T, QToolBar>) {
                QWidget* widget = nullptr;
                if (child.type == MenuItem::Stretch) {
                    // An empty widget that takes the spare width and so pushes the entries after
                    // it to the far end.
                    widget = new QWidget();
                    widget->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
                } else if (child.type == MenuItem::FillSwatch) {
                    widget = new ToolbarSwatch(ToolbarSwatch::Fill);
                } else if (child.type == MenuItem::StrokeSwatch) {
                    widget = new ToolbarSwatch(ToolbarSwatch::Stroke);
                } else {
                    widget = new ToolbarSpacer(child.amount);
                }
                // The tool bar takes ownership, which is why the widgets are created without a
                // parent.
                target->addWidget(widget);
            } else {
                reportUnsupported(kind, child.type);
            }
            break;
        default:
            reportUnsupported(kind, child.type);
            break;
        }
    }
}

} // namespace menu_factory_detail

// A null bar or an unknown id does nothing. Entries already in the bar stay, as nothing is cleared
// first.
void MenuFactory::populateMenuBar(QMenuBar* bar, const QByteArray& id, CommandContainer* container) const
{
    const MenuItem* root = bar ? item(id) : nullptr;
    if (root)
        buildEntries(bar, Target::MenuBar, *root, bar, container, container);
}

void MenuFactory::populateMenu(QMenu* menu, const QByteArray& id, CommandContainer* container) const
{
    const MenuItem* root = menu ? item(id) : nullptr;
    if (root)
        buildEntries(menu, Target::Menu, *root, menu, container, container);
}

void MenuFactory::populateToolBar(QToolBar* bar, const QByteArray& id, CommandContainer* container) const
{
    const MenuItem* root = bar ? item(id) : nullptr;
    if (root)
        buildEntries(bar, Target::ToolBar, *root, bar, container, container);
}

// The title is the translated id, not the item's text. The menu has no parent, so the caller must
// take ownership.
QMenu* menuItemToQMenu(const MenuItem& item, QWidget* parent, CommandContainer* container)
{
    auto* menu = new QMenu(translateString(item.id));
    // With null as the nested container, commands in submenus of this menu are resolved in the
    // root container.
    buildEntries(menu, Target::Menu, item, parent, container, nullptr);
    return menu;
}

} // namespace krel
