// The create-node menu: categories as nested submenus, titles in order,
// submenus first.

#include "studio/gui/create_node_menu.h"
#include "studio/plugins/node_information.h"

#include <gtest/gtest.h>

#include <QAction>

#include <algorithm>

namespace krel::test {

namespace create_node_menu_test {

// Builds CreateNodeMenu objects from node ids and category paths and compares whole menu levels as
// string lists. shown() flattens one level and marks submenus with "menu:", so a single comparison
// covers titles, order and whether an entry is a submenu. Deeper levels are reached through an
// action's menu or findCategoryMenu() and flattened in turn. The cases cover order of adding, the
// skipped root category, equal titles and ownership.
QStringList shown(const QMenu* menu)
{
    QStringList list;
    for (QAction* action : menu->actions())
        list << (action->menu() ? QStringLiteral("menu:") : QString()) + action->text();
    return list;
}

// One node to add: its id and its category path, outermost first. An empty path puts the node
// directly into the top menu.
struct Kind {
    QByteArray id;
    QVector<QByteArray> categories;
};

// The parameter is the number of permutation steps taken from the sorted order, not a property of
// the menu.
class CreateNodeMenuOrder : public ::testing::TestWithParam<int>
{
};

// Every order of adding gives the same menu.
TEST_P(CreateNodeMenuOrder, KindsBAAndOneInCategoryCGiveSubmenuCThenAThenB)
{
    std::vector<Kind> kinds = {{"b", {}}, {"a", {}}, {"x", {"c"}}};
    // Sorting first gives every parameter the same starting point, a, b, x. Zero steps keep that
    // order, two give b, a, x and five give x, b, a.
    std::sort(kinds.begin(), kinds.end(), [](const Kind& l, const Kind& r) { return l.id < r.id; });
    for (int i = 0; i < GetParam(); ++i)
        std::next_permutation(kinds.begin(), kinds.end(), [](const Kind& l, const Kind& r) { return l.id < r.id; });
    CreateNodeMenu menu{QString(), QByteArray()};
    for (const Kind& kind : kinds)
        menu.addNode(kind.id, kind.categories);
    EXPECT_EQ(shown(&menu), (QStringList{"menu:c", "a", "b"}));
    QMenu* c = menu.actions().first()->menu();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->property("id").toByteArray(), QByteArray("c"));
    EXPECT_EQ(shown(c), QStringList{"x"});
    EXPECT_EQ(c->actions().first()->data().toByteArray(), QByteArray("x"));
}

// Three kinds have 3! = 6 orders, so 0 to 5 steps reach each of them once.
INSTANTIATE_TEST_SUITE_P(Orders, CreateNodeMenuOrder, ::testing::Range(0, 6));

TEST(CreateNodeMenu, AnEmptyTitleGivesNodes)
{
    EXPECT_EQ(CreateNodeMenu(QString(), QByteArray()).title(), QStringLiteral("Nodes"));
    EXPECT_EQ(CreateNodeMenu(QStringLiteral("Add"), QByteArray()).title(), QStringLiteral("Add"));
    EXPECT_EQ(CreateNodeMenu(QString(), QByteArray()).parent(), nullptr);
}

TEST(CreateNodeMenu, TheRootCategoryIsSkippedWhereverItStands)
{
    CreateNodeMenu menu(QString(), "root");
    // With "root" dropped in both places the path is g, h. The path of "top" shrinks to nothing,
    // which puts it beside "bare", the node without categories.
    menu.addNode("deep", {"root", "g", "root", "h"});
    menu.addNode("top", {"root"});
    menu.addNode("bare", {});
    menu.addNode("shared", {"g"});
    EXPECT_EQ(shown(&menu), (QStringList{"menu:g", "bare", "top"}));
    QMenu* g = menu.findCategoryMenu(&menu, "g");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(shown(g), (QStringList{"menu:h", "shared"}));
    EXPECT_EQ(shown(menu.findCategoryMenu(g, "h")), QStringList{"deep"});
    // One submenu per level, found again rather than made twice.
    EXPECT_EQ(menu.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST(CreateNodeMenu, SubmenusAndActionsEachSortByTitleAndEqualTitlesKeepTheirOrder)
{
    CreateNodeMenu menu{QString(), QByteArray()};
    NodeInformation one;
    one.id = "same";
    NodeInformation two;
    two.id = "same";
    NodeInformation late;
    late.id = "Zed";
    // The two nodes with equal titles are added with "Zed" between them. "Zed" must still come
    // before "same", which shows that the comparison is case-sensitive: capital Z sorts before
    // small s.
    menu.addNodes({one, late, two});
    menu.addNode("k", {"zeta"});
    menu.addNode("k", {"Alpha"});
    menu.addNode("k", {"beta"});
    EXPECT_EQ(shown(&menu), (QStringList{"menu:Alpha", "menu:beta", "menu:zeta", "Zed", "same", "same"}));
    // The equal titles must be two separate actions, not one that was found again as a category
    // submenu would be.
    EXPECT_NE(menu.actions().at(4), menu.actions().at(5));
}

TEST(CreateNodeMenu, ActionsCarryTheIdAndBelongToTheirMenu)
{
    CreateNodeMenu menu{QString(), QByteArray()};
    QAction* loose = menu.createActionForNode("krel.test.kind");
    EXPECT_EQ(loose->parent(), nullptr);
    EXPECT_EQ(loose->text(), QStringLiteral("krel.test.kind"));
    EXPECT_EQ(loose->data().toByteArray(), QByteArray("krel.test.kind"));
    EXPECT_TRUE(loose->icon().isNull());
    // The action has no parent to delete it, so the caller must. One made through addNode()
    // belongs to its submenu and goes with it.
    delete loose;
    menu.addNode("krel.test.kind", {"cat"});
    QMenu* cat = menu.findCategoryMenu(&menu, "cat");
    EXPECT_EQ(cat->parent(), &menu);
    EXPECT_EQ(cat->actions().first()->parent(), cat);
}

} // namespace create_node_menu_test

} // namespace krel::test
