#pragma once
// Menu bars, menus and tool bars described by the menu files (menus.json):
// the merged trees of menu items, kept by root id, and the builders that
// turn them into Qt menus and bars.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <memory>

class QJsonDocument;
class QJsonObject;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace krel {

class CommandContainer;

// One node of a menu tree: a plain value.
class MenuItem
{
public:
    // The number is what the messages about unsupported entries print.
    enum ItemType {
        NoType = -1,
        MenuBar = 0,
        ToolBar = 1,
        Menu = 2,
        Command = 3,
        Tool = 4,
        Placeholder = 5,
        Divider = 6,
        Stretch = 7,
        FillSwatch = 8,
        StrokeSwatch = 9,
        Spacer = 10,
    };
    enum SortMode { NoSort = 0, SortByPriority = 1, SortByName = 2 };

    // The length of a "spacer" whose file gives none.
    static constexpr int DefaultSpacerAmount = 10;

    MenuItem() = default;
    MenuItem(const MenuItem& other) = default;
    MenuItem& operator=(const MenuItem& other) = default;
    // Reads one item object of a menu file and, recursively, its "items".
    explicit MenuItem(const QJsonObject& object);

    // Merges another definition of the same item into this one: children
    // with equal non-empty ids merge, the others are appended; this item's
    // own kind, sort, text and amount stay.
    void merge(MenuItem& other);

    ItemType type = NoType;
    SortMode sort = NoSort;
    QByteArray id;
    QString text;
    int priority = 0;
    int amount = DefaultSpacerAmount;
    QVector<MenuItem> items;
};

class MenuFactory
{
public:
    MenuFactory();
    ~MenuFactory();
    MenuFactory(const MenuFactory&) = delete;
    MenuFactory& operator=(const MenuFactory&) = delete;

    // Reads one menus.json document. Without `merge` the table is emptied
    // first (only when the document has "menus"). False, with a warning,
    // when the document is not an object.
    bool parseMenuJson(const QJsonDocument& document, bool merge);

    // Append the entries of the root with the id to the target; nothing is
    // removed. A null container means the root command container.
    void populateMenuBar(QMenuBar* bar, const QByteArray& id, CommandContainer* container) const;
    void populateMenu(QMenu* menu, const QByteArray& id, CommandContainer* container) const;
    void populateToolBar(QToolBar* bar, const QByteArray& id, CommandContainer* container) const;

    // The top-level item with the id, or null.
    const MenuItem* item(const QByteArray& id) const;
    QList<QByteArray> rootIds() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A new menu for a "menu" item, titled with the item id's translation. The
// caller owns it; `parent` is handed on to nested submenus. A null
// container means the root command container; nested submenus always use
// the root container.
QMenu* menuItemToQMenu(const MenuItem& item, QWidget* parent, CommandContainer* container);

} // namespace krel
