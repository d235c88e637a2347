// The plug-in's identity and what its `initialize` hands the registry:
// the full table of node kinds in order, with the rows whose kinds are not
// built yet marked pending, and the kinds the plug-in keeps unregistered.

#include "pixels_fixture.h"

#include "plugins/pixels/nodes/histogram_parameter.h"
#include "plugins/pixels/plugin/krel_plugin_raster.h"
#include "plugins/pixels/process/process_add_bg_color.h"
#include "plugins/pixels/process/process_flip.h"
#include "plugins/pixels/process/process_gradient_remap.h"
#include "plugins/pixels/process/process_resize.h"
#include "plugins/pixels/process/process_rotate.h"
#include "plugins/pixels/process/process_trim.h"

#include "studio/commands/command.h"
#include "studio/commands/command_kinds.h"
#include "studio/plugins/kind_stage.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/process_raster_plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace krel::test {
namespace registration_test {

using namespace krel::pixels;

struct Row {
    const char* id;
    const char* category; // the category id's last word, after Raster; empty: none
    int inputType;
    bool built;
};

// Every node record the plug-in registers, in its registration order.
const Row kRows[] = {
    {"krel.plugin.node.raster.black_and_white", "color", 1, true},
    {"krel.plugin.node.raster.brightness_contrast", "color", 1, true},
    {"krel.plugin.node.raster.color_convert", "color", 1, true},
    {"krel.plugin.node.raster.gradient_map", "color", 1, true},
    {"krel.plugin.node.raster.histogram", "color", 1, true},
    {"krel.plugin.node.raster.tint", "color", 1, true},
    {"krel.plugin.node.raster.extract_channel", "channel", 1, true},
    {"krel.plugin.node.raster.invert", "channel", 1, true},
    {"krel.plugin.node.raster.multiply", "channel", 1, true},
    {"krel.plugin.node.raster.channel_swap", "channel", 1, true},
    {"krel.plugin.node.raster.perspective_deform", "deformer", 1, true},
    {"krel.plugin.node.raster.delete_pixels", "edit", 1, true},
    {"krel.plugin.node.raster.extract_pixels", "edit", 1, true},
    {"krel.plugin.node.raster.resize_raster_bounds", "edit", 1, true},
    {"krel.plugin.node.raster.offset_pixels", "edit", 1, true},
    {"krel.plugin.node.raster.transform_pixels", "edit", 1, true},
    {"krel.plugin.node.raster.trim", "edit", 1, true},
    {"krel.plugin.node.raster.pixelate", "channel", 1, true},
    {"krel.plugin.node.raster.fill_pixels", "generator", 0, true},
    {"krel.plugin.node.null_raster", "", 0, true},
    {"krel.plugin.node.raster.wipe", "transition", 1, true},
};

const char* const kUnregistered[] = {
    "krel.plugin.node.raster.lens_deform", "krel.plugin.node.raster.path_deform",
    "krel.plugin.node.raster.polar_deform", "krel.plugin.node.raster.find_edges",
    "krel.plugin.node.raster.radial_wipe",  "krel.plugin.tool.raster_transform",
};

// A registry of its own, installed while in scope, that makes the
// framework's append commands for records without a command factory.
struct InstalledRegistry {
    InstalledRegistry()
    {
        registerCommandKinds(registry, KindStage::BeforePlugins);
        PluginFactory::install(&registry);
    }
    ~InstalledRegistry() { PluginFactory::install(nullptr); }
    PluginFactory registry;
};

TEST(RasterPluginRegistration, IdentityIsTheRasterPlugins)
{
    KrelPluginRaster plugin;
    EXPECT_EQ(plugin.id(), QStringLiteral("krel.core.raster"));
    EXPECT_EQ(plugin.name(), QStringLiteral("Raster"));
    EXPECT_EQ(plugin.description(), QStringLiteral("Adds raster nodes"));
    EXPECT_EQ(plugin.version(), QVersionNumber(1, 0, 0));
    EXPECT_EQ(plugin.version().segmentCount(), 3);
    EXPECT_EQ(plugin.minimumHostVersion(), QVersionNumber(1, 0, 0));
    EXPECT_TRUE(plugin.licenses().isEmpty());
    EXPECT_FALSE(plugin.credits().isValid());
}

TEST(RasterPluginRegistration, InitializeRegistersTheTableInOrder)
{
    InstalledRegistry installed;
    KrelPluginRaster plugin;
    ASSERT_TRUE(plugin.initialize(PluginContext()));

    int built = 0;
    QByteArrayList expectedOrder;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.id);
        const NodeInformation info = installed.registry.infoForNode(row.id);
        if (!row.built) {
            // Pending: registered in place once its kind is built.
            EXPECT_TRUE(info.id.isEmpty());
            continue;
        }
        ++built;
        expectedOrder.append(row.id);
        ASSERT_EQ(info.id, QByteArray(row.id));
        EXPECT_EQ(info.pluginId, QByteArray("krel.core.raster"));
        QVector<QByteArray> categories {NodeInformation::NodeCategoryIds::Raster};
        if (*row.category)
            categories.append(QByteArray("krel.core.node_category.") + row.category);
        EXPECT_EQ(info.categories, categories);
        EXPECT_EQ(info.inputType, row.inputType);
        EXPECT_EQ(info.outputType, 1);
        EXPECT_EQ(info.components, 0);
        EXPECT_EQ(info.attributes, 1);
        EXPECT_TRUE(info.commandId.isEmpty());
        // Only the perspective deform brings its own append command.
        const bool ownCommand = info.id == "krel.plugin.node.raster.perspective_deform";
        EXPECT_EQ(bool(info.commandFactory), ownCommand);
        ASSERT_TRUE(info.factory);
        std::unique_ptr<Node> node(info.factory());
        ASSERT_TRUE(node);
        EXPECT_EQ(node->nodeType(), QByteArray(row.id));

        // The registry makes the standard append command of the input type.
        std::unique_ptr<Command> command(installed.registry.createCommand(nullptr, row.id));
        ASSERT_TRUE(command);
        EXPECT_EQ(int(command->enableMode()), row.inputType == 1 ? 7 : 2);
    }
    // Every record the plug-in registered is a built row of the table,
    // in the table's order.
    QByteArrayList registered;
    for (const NodeInformation& info : pixelKinds())
        registered.append(info.id);
    EXPECT_EQ(registered, expectedOrder);
    EXPECT_EQ(built, pixelKinds().size());

    for (const char* id : kUnregistered) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(installed.registry.infoForNode(id).id.isEmpty());
        std::unique_ptr<Node> node(installed.registry.createNode(id, false));
        EXPECT_FALSE(node);
    }
}

// The selection tool goes to the registry's tool sink by id and factory
// alone (no record with a plug-in id), ahead of every node kind; the six
// commands follow the kinds, each made by its own factory.
TEST(RasterPluginRegistration, InitializeRegistersTheSelectionToolFirstAndTheSixCommands)
{
    InstalledRegistry installed;
    QList<QByteArray> tools;
    int kindsBeforeTool = -1;
    bool toolMade = false;
    installed.registry.setToolSink([&](const QByteArray& id, PluginFactory::ToolFactory factory) {
        tools.append(id);
        kindsBeforeTool = installed.registry.nodesWithCategory(NodeInformation::NodeCategoryIds::Raster).size();
        toolMade = bool(factory);
    });
    KrelPluginRaster plugin;
    ASSERT_TRUE(plugin.initialize(PluginContext()));
    EXPECT_EQ(tools, QList<QByteArray>({QByteArray("krel.plugin.tool.raster_select")}));
    EXPECT_EQ(kindsBeforeTool, 0);
    EXPECT_TRUE(toolMade);
    EXPECT_TRUE(installed.registry.getToolInfo("krel.plugin.tool.raster_select").id.isEmpty());

    struct CommandRow {
        const char* id;
        int enableMode;
    };
    const CommandRow commands[] = {
        {"krel.plugin.command.graph.copy_merged_raster", 2}, {"krel.plugin.command.graph.copy_raster_layer", 4},
        {"krel.plugin.command.graph.cut_raster_layer", 8},   {"krel.plugin.command.graph.paste_raster", 2},
        {"krel.plugin.command.graph.create_mask", 7},        {"krel.plugin.command.extract_raster_to_layer", 7},
    };
    for (const CommandRow& row : commands) {
        SCOPED_TRACE(row.id);
        std::unique_ptr<Command> command(installed.registry.createCommand(nullptr, row.id));
        ASSERT_TRUE(command);
        EXPECT_EQ(command->id(), QByteArray(row.id));
        EXPECT_EQ(int(command->enableMode()), row.enableMode);
    }
}

// With every raster kind built, the whole of what initialize hands out:
// the 21 node kinds, the six commands, the six processes, the selection
// tool, the histogram's value type and its parameter kind.
TEST(RasterPluginRegistration, InitializeHandsOutExactlyThePluginsTable)
{
    InstalledRegistry installed;
    ParameterFactory parameters;
    ParameterFactory::install(&parameters);
    QList<QByteArray> tools;
    installed.registry.setToolSink(
        [&tools](const QByteArray& id, PluginFactory::ToolFactory) { tools.append(id); });
    KrelPluginRaster plugin;
    ASSERT_TRUE(plugin.initialize(PluginContext()));

    EXPECT_EQ(int(std::size(kRows)), 21);
    int registered = 0;
    for (const Row& row : kRows) {
        EXPECT_TRUE(row.built) << row.id;
        registered += installed.registry.infoForNode(row.id).id == row.id ? 1 : 0;
    }
    EXPECT_EQ(registered, 21);
    EXPECT_EQ(installed.registry.nodesWithCategory(NodeInformation::NodeCategoryIds::Raster).size(), 21);
    EXPECT_EQ(tools, QList<QByteArray>({QByteArray("krel.plugin.tool.raster_select")}));

    QVector<QByteArray> processes = installed.registry.processRasterPluginIds();
    std::sort(processes.begin(), processes.end());
    QVector<QByteArray> expected {ProcessResize::IdType, ProcessRotate::IdType,        ProcessFlip::IdType,
                                  ProcessAddBGColor::IdType, ProcessGradientRemap::IdType, ProcessTrim::IdType};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(processes, expected);
    for (const QByteArray& id : qAsConst(expected)) {
        std::unique_ptr<ProcessRasterPlugin> process(installed.registry.createProcessRasterPlugin(id));
        EXPECT_TRUE(process) << id.constData();
    }

    EXPECT_NE(QMetaType::type("krel::HistogramData"), 0);
    EXPECT_EQ(QMetaType::type("HistogramData"), QMetaType::type("krel::HistogramData"));
    std::unique_ptr<Parameter> histogram(parameters.createParameter(DataCustom, HistogramParameter::TypeName));
    ASSERT_TRUE(histogram);
    EXPECT_NE(dynamic_cast<HistogramParameter*>(histogram.get()), nullptr);
    ParameterFactory::install(nullptr);
}

} // namespace registration_test
} // namespace krel::test
