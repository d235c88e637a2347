// What a user of the program gets from libkrel-pixels: the plug-in's
// identity, its node records with their translated titles and append
// commands, nodes made and read back through the registry, each kind
// appended behind a raster layer and undone byte for byte, and none of the
// kinds the plug-in keeps to itself.

#include "tests/studio/command_manager/command_fixture.h"

#include "studio/commands/command.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/plugins/iplugin.h"
#include "studio/plugins/node_information.h"
#include "studio/plugins/plugin_factory.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>

#include <memory>

namespace krel::test {
namespace loaded_plugin_test {

// A row of what one kind's record should say. The id, category, title and input type are compared
// with what the registry reports, and the input type also decides the enable mode expected of the
// command and whether an input connection is looked for after an append.
struct Kind {
    const char* id;
    const char* category; // empty: Raster alone
    const char* title;
    // Rows that leave this out expect input type 1. Fill Pixels and Null Raster give 0, so the
    // append test skips the connection checks for them.
    int inputType = 1;
};

// The tests look up each row and never list what the registry holds, so a kind added to the
// plug-in stays untested until it gets a row here.
const Kind kKinds[] = {
    {"krel.plugin.node.raster.black_and_white", "krel.core.node_category.color", "Black and White"},
    {"krel.plugin.node.raster.brightness_contrast", "krel.core.node_category.color", "Brightness/Contrast"},
    {"krel.plugin.node.raster.color_convert", "krel.core.node_category.color", "Convert Colour Space"},
    {"krel.plugin.node.raster.gradient_map", "krel.core.node_category.color", "Gradient Map"},
    {"krel.plugin.node.raster.histogram", "krel.core.node_category.color", "Levels"},
    {"krel.plugin.node.raster.tint", "krel.core.node_category.color", "Tint"},
    {"krel.plugin.node.raster.extract_channel", "krel.core.node_category.channel", "Extract Channel"},
    {"krel.plugin.node.raster.invert", "krel.core.node_category.channel", "Invert Channels"},
    {"krel.plugin.node.raster.multiply", "krel.core.node_category.channel", "Multiply Alpha"},
    {"krel.plugin.node.raster.channel_swap", "krel.core.node_category.channel", "Swap Channels"},
    {"krel.plugin.node.raster.delete_pixels", "krel.core.node_category.edit", "Delete Pixels"},
    {"krel.plugin.node.raster.extract_pixels", "krel.core.node_category.edit", "Extract Pixels"},
    {"krel.plugin.node.raster.resize_raster_bounds", "krel.core.node_category.edit", "Resize Raster Bounds"},
    {"krel.plugin.node.raster.offset_pixels", "krel.core.node_category.edit", "Offset Pixels"},
    {"krel.plugin.node.raster.transform_pixels", "krel.core.node_category.edit", "Transform Pixels"},
    {"krel.plugin.node.raster.trim", "krel.core.node_category.edit", "Trim"},
    {"krel.plugin.node.raster.pixelate", "krel.core.node_category.channel", "Pixelate"},
    {"krel.plugin.node.raster.fill_pixels", "krel.core.node_category.generator", "Fill Pixels", 0},
    {"krel.plugin.node.null_raster", "", "Null Raster", 0},
    {"krel.plugin.node.raster.wipe", "krel.core.node_category.transition", "Wipe"},
};

PluginFactory* registry()
{
    return PluginFactory::installed();
}

// Loads the build's extensions folder once, as the program loads its own.
class LoadedRasterPlugin : public CommandTest
{
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        // The initialiser runs in the first test's setup and later tests in the process skip it,
        // so the plug-in's registrations have to outlast a single test. The value says nothing of
        // whether loading worked; the tests learn that by asking the registry.
        static const bool loaded = [] {
            registry()->loadPluginsFromFolder(QDir(QStringLiteral(KREL_TEST_EXTENSIONS_DIR)));
            return true;
        }();
        (void)loaded;
    }
    // Matches the exact type id. The list borrows the scene's nodes, so it must not be used once
    // the project is closed.
    QList<Node*> nodesOfKind(const QByteArray& kind)
    {
        QList<Node*> found;
        for (Node* node : m_scene->nodes())
            if (node->nodeType() == kind)
                found.append(node);
        return found;
    }
};

TEST_F(LoadedRasterPlugin, ReportsItsIdentity)
{
    IPlugin* plugin = registry()->pluginWithId("krel.core.raster");
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->name(), QStringLiteral("Raster"));
    EXPECT_EQ(plugin->description(), QStringLiteral("Adds raster nodes"));
    // QVersionNumber compares the segments as given: 1.0 is not equal to 1.0.0, so all three have
    // to be there.
    EXPECT_EQ(plugin->version(), QVersionNumber(1, 0, 0));
    EXPECT_EQ(plugin->minimumHostVersion(), QVersionNumber(1, 0, 0));
    // Only the end is compared, because the start of the path depends on where the build lives.
    EXPECT_TRUE(plugin->folderPath().endsWith(QStringLiteral("/libkrel-pixels")));
}

TEST_F(LoadedRasterPlugin, RecordsCarryThePluginAndMakeAppendCommands)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.id);
        const NodeInformation info = registry()->infoForNode(kind.id);
        // An unknown id yields a record with an empty id. The assert then leaves the whole test,
        // so the rows after it go unchecked.
        ASSERT_EQ(info.id, QByteArray(kind.id));
        EXPECT_EQ(info.pluginId, QByteArray("krel.core.raster"));
        // Vector equality minds the order: the raster category comes first and the row's own
        // second. Tint expects raster then color, Null Raster expects raster alone.
        QVector<QByteArray> categories {QByteArray("krel.core.node_category.raster")};
        if (*kind.category)
            categories.append(QByteArray(kind.category));
        EXPECT_EQ(info.categories, categories);
        EXPECT_EQ(info.inputType, kind.inputType);
        EXPECT_EQ(info.outputType, 1);
        EXPECT_EQ(info.attributes, 1);
        EXPECT_EQ(info.title, QString::fromUtf8(kind.title));
        std::unique_ptr<Command> command(registry()->createCommand(nullptr, kind.id));
        ASSERT_TRUE(command);
        // Tint, with input type 1, expects mode 7; Null Raster, with input type 0, expects 2.
        EXPECT_EQ(int(command->enableMode()), kind.inputType == 1 ? 7 : 2);
    }
}

TEST_F(LoadedRasterPlugin, NodesAreMadeAndReadBackThroughTheRegistry)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.id);
        std::unique_ptr<Node> node(registry()->createNode(kind.id, true));
        ASSERT_TRUE(node);
        QByteArray written;
        {
            // The inner scope ends the stream before its bytes are read back.
            QDataStream out(&written, QIODevice::WriteOnly);
            out << node.get();
        }
        Node* read = nullptr;
        QDataStream in(written);
        in >> read;
        // Takes ownership before the assert, so that an early return still frees the node.
        std::unique_ptr<Node> owned(read);
        ASSERT_TRUE(read);
        EXPECT_EQ(in.status(), QDataStream::Ok);
        EXPECT_EQ(read->nodeType(), QByteArray(kind.id));
        QByteArray again;
        {
            QDataStream out(&again, QIODevice::WriteOnly);
            out << read;
        }
        // Writing the read node again compares its whole record without naming a parameter: a
        // value changed on the way in shows up as differing bytes.
        EXPECT_EQ(again, written);
    }
}

TEST_F(LoadedRasterPlugin, KindsKeptToItselfAreUnknown)
{
    for (const char* id : {"krel.plugin.node.raster.lens_deform", "krel.plugin.node.raster.path_deform",
                           "krel.plugin.node.raster.polar_deform", "krel.plugin.node.raster.find_edges",
                           "krel.plugin.node.raster.radial_wipe", "krel.plugin.tool.raster_transform"}) {
        SCOPED_TRACE(id);
        // Each id is asked for as a node and as a tool, so the list can mix both sorts.
        EXPECT_TRUE(registry()->infoForNode(id).id.isEmpty());
        EXPECT_TRUE(registry()->getToolInfo(id).id.isEmpty());
        std::unique_ptr<Node> node(registry()->createNode(id, true));
        EXPECT_FALSE(node);
    }
}

TEST_F(LoadedRasterPlugin, AppendingBehindARasterLayerUndoesByteForByte)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.id);
        openScene();
        Layer* layer = addLayer(false, QStringLiteral("Pixels"));
        // Taken before the command runs, so that the connection check compares with the layer's
        // first content and not with whatever the append leaves there.
        Node* content = Layer::getRenderNode(layer, 0);
        m_scene->sortForDependencies();
        select({layer});
        settle();
        // Recorded only after the selection has settled, so that work still pending from the setup
        // does not count as a change made by the command.
        const QByteArray before = beforeRecord();
        std::unique_ptr<Command> command(registry()->createCommand(nullptr, kind.id));
        ASSERT_TRUE(command);
        CommandContext context;
        context.takeServices();
        context.selection = core::selection();
        EXPECT_EQ(command->execute(context), Command::Acted);
        settle();
        const QList<Node*> added = nodesOfKind(kind.id);
        ASSERT_EQ(added.size(), 1);
        if (kind.inputType == 0) {
            // A kind that needs no input starts from nothing.
            expectRoundTrip(before, record());
            core::selection()->clearSelection();
            core().closeProject(false);
            settle();
            continue;
        }
        Port* input = added[0]->dataPort(0);
        ASSERT_TRUE(input);
        ASSERT_FALSE(input->connections().isEmpty());
        EXPECT_EQ(input->connections().first()->node(), content);
        EXPECT_EQ(added[0]->layer(), layer);
        // Comes after the checks on the added node, since the round trip undoes the append that
        // made it.
        expectRoundTrip(before, record());
        // The selection is shared by the whole program and still names this scene's layer, so it
        // is emptied before the project closes. The early exit above needs the same steps, as the
        // next row opens a project of its own.
        core::selection()->clearSelection();
        core().closeProject(false);
        settle();
    }
}

} // namespace loaded_plugin_test
} // namespace krel::test
