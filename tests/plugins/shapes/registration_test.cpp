// The plug-in's registration tables against the contract: seventy node
// rows and twenty-four tool rows in their fixed order, each built row's
// record filled as the contract gives it, and the plug-in's own commands.

#include "registration_rows.h"
#include "shapes_fixture.h"

#include "studio/commands/command.h"
#include "studio/commands/command_container.h"
#include "studio/commands/create_panel_command.h"

#include <gtest/gtest.h>

#include <QMap>

#include <memory>

namespace krel::test {
using namespace krel::shapes;
namespace registration_test {

// Checks order, ids and built state row by row, then tallies the second categories. The tally is
// taken from the expected rows alone, so it guards the header against a mistyped category; the
// plug-in's own categories are compared in the next test.
TEST(Registration, TheNodeTableKeepsTheContractsRowsInOrder)
{
    const QVector<ShapesRow> spec = shapesRowsSpec();
    const std::vector<ShapesNodeRow>& rows = shapesNodeRows();
    ASSERT_EQ(spec.size(), 70);
    // Both sizes are fatal checks because the loop indexes the two containers with the same i, and
    // a shorter table would be read past its end.
    ASSERT_EQ(rows.size(), 70u);
    QMap<QByteArray, int> groups;
    for (int i = 0; i < spec.size(); ++i) {
        EXPECT_EQ(rows[std::size_t(i)].id, QByteArray(spec[i].id)) << i;
        EXPECT_EQ(rows[std::size_t(i)].info != nullptr, spec[i].built) << spec[i].id;
        // value(1) yields an empty QByteArray when the list has no second entry, so short lists
        // gather under the empty key instead of failing.
        groups[spec[i].categories.value(1)] += 1;
    }
    using C = NodeInformation::NodeCategoryIds;
    // The seven tallies add up to the table: 12 + 24 + 5 + 13 + 6 + 8 + 2 = 70, so a row moved
    // between categories upsets two of them.
    EXPECT_EQ(groups[C::Generator], 12);
    EXPECT_EQ(groups[C::Edit], 24);
    EXPECT_EQ(groups[C::Deformer], 5);
    EXPECT_EQ(groups[C::Modifier], 13);
    EXPECT_EQ(groups[C::Mask], 6);
    EXPECT_EQ(groups[C::Variable], 8);
    EXPECT_EQ(groups[QByteArray()], 2); // the null node and the pen node
}

// Walks the contract and the plug-in's infos with separate cursors: next advances only on built
// rows, so the infos must hold just those, in contract order.
TEST(Registration, EachBuiltRowsRecordIsFilledAsTheContractGives)
{
    ensureShapesKinds();
    const QVector<NodeInformation> infos = shapesNodeInfos();
    int next = 0;
    for (const ShapesRow& row : shapesRowsSpec()) {
        if (!row.built)
            continue;
        // Stops the test before the list is indexed past its end if an info is missing.
        ASSERT_LT(next, infos.size());
        const NodeInformation& info = infos[next++];
        EXPECT_EQ(info.id, QByteArray(row.id));
        EXPECT_TRUE(info.title.isEmpty()) << row.id;
        EXPECT_TRUE(info.pluginId.isEmpty()) << row.id;
        EXPECT_TRUE(info.unused1.isEmpty() && info.unused2.isEmpty());
        EXPECT_EQ(info.inputType, row.inputType) << row.id;
        EXPECT_EQ(info.outputType, 2) << row.id;
        EXPECT_EQ(info.components, row.components) << row.id;
        EXPECT_EQ(info.categories, row.categories) << row.id;
        EXPECT_EQ(info.attributes, row.menuFlags) << row.id;
        EXPECT_EQ(info.commandId, QByteArray(row.commandId)) << row.id;
        EXPECT_EQ(bool(info.commandFactory), row.picking) << row.id;
        ASSERT_TRUE(info.factory);
        std::unique_ptr<Node> node(info.factory());
        ASSERT_NE(node, nullptr);
        // Creating a real node ties the factory to its row: a row wired to another kind's factory
        // would pass the field checks but report the wrong type here.
        EXPECT_EQ(node->nodeType(), info.id);
    }
    // Catches surplus infos, which the loop alone would leave unread.
    EXPECT_EQ(next, infos.size());
}

TEST(Registration, TheToolTableKeepsItsRowsInOrder)
{
    const QVector<ShapesToolRowSpec> spec = shapesToolRowsSpec();
    const std::vector<ShapesToolRow>& rows = shapesToolRows();
    ASSERT_EQ(spec.size(), 24);
    ASSERT_EQ(rows.size(), 24u);
    for (int i = 0; i < spec.size(); ++i) {
        EXPECT_EQ(rows[std::size_t(i)].id, QByteArray(spec[i].id)) << i;
        EXPECT_EQ(rows[std::size_t(i)].info != nullptr, spec[i].built) << spec[i].id;
    }
}

// Pins the total and the ids at positions 0, 1 and 14, then builds the panel command and inspects
// it.
TEST(Registration, TheFifteenCommandsAndThePanelCommand)
{
    const std::vector<ShapesCommandRow>& rows = shapesCommandRows();
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows[0].id, QByteArray("krel.plugin.command.create_spreadsheet_panel"));
    EXPECT_EQ(rows[1].id, QByteArray("krel.plugin.command.create_variable.double"));
    EXPECT_EQ(rows[14].id, QByteArray("krel.plugin.command.virudi_children_to_layers"));
    ASSERT_TRUE(rows[0].factory);
    // The factory is called with no container, so row 0 has to produce its command without one.
    std::unique_ptr<Command> command(rows[0].factory(nullptr));
    // The cast only borrows the pointer; the unique_ptr still owns the command.
    auto* panel = dynamic_cast<CreatePanelCommand*>(command.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(command->id(), QByteArray("krel.plugin.command.create_spreadsheet_panel"));
    EXPECT_EQ(command->enableMode(), Command::Always);
    EXPECT_EQ(command->arguments().value(QStringLiteral("panelId")), QVariant(QByteArray("krel.panel.spreadsheet")));
    EXPECT_EQ(command->arguments().size(), 1);
}

// The registry keeps a row's factory and calls it for every menu entry and
// search hit, so each call must make a command of its own, owned by the
// container it was given and answering for the row's id.
TEST(Registration, EveryCommandRowMakesANewCommandOfItsOwnId)
{
    // Declared outside the loop so that it outlives the commands, which are deleted at the end of
    // each pass.
    CommandContainer owner(nullptr, QByteArrayLiteral("krel.test.shapes"));
    for (const ShapesCommandRow& row : shapesCommandRows()) {
        SCOPED_TRACE(row.id.constData());
        ASSERT_TRUE(row.factory);
        std::unique_ptr<Command> a(row.factory(&owner));
        std::unique_ptr<Command> b(row.factory(&owner));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // Both commands are still alive here, so differing addresses prove two objects; had the
        // first been deleted, its address could have been reused.
        EXPECT_NE(a.get(), b.get());
        EXPECT_EQ(a->id(), row.id);
        EXPECT_EQ(a->container(), &owner);
    }
}

} // namespace registration_test
} // namespace krel::test
