// The built text module, loaded by the real plug-in loader from an
// extensions folder into a registry of its own: its identity and the
// records it registers, in the order it registers them.

#include "studio/commands/command_kinds.h"
#include "studio/core/program_version.h"
#include "studio/graph/node.h"
#include "studio/plugins/iplugin.h"
#include "studio/plugins/node_information.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/tool_information.h"
#include "studio/plugins/value_types.h"
#include "studio/tools/tool.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace krel {
namespace lettering_loading_test {

// Before each test a registry is given hooks that record what is registered, the module is copied
// into a temporary folder, and the registry loads it from there. The tests then only query that
// registry and the recorded list of ids. The running version and the installed registry are
// process-wide, so they are saved before the load and put back afterwards.
int menuTag = 0;

class LoadedText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerValueTypes();
        // The loader compares the plug-in's minimum with the running
        // program's version; the application's registry comes back after.
        previousVersion = runningVersion();
        previousRegistry = PluginFactory::installed();
        setRunningVersion(programVersion());
        // Both previous values are saved before this first assertion. A fatal failure in SetUp
        // skips the test body, but TearDown still runs and needs them.
        ASSERT_TRUE(dir.isValid());
        // The loader is handed the outer folder below, so the module sits one level down in a
        // subfolder that carries the library's base name.
        const QString folder = dir.path() + QStringLiteral("/libkrel-lettering");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KREL_LETTERING_PLUGIN_DIR "/libkrel-lettering.so"),
                                folder + QStringLiteral("/libkrel-lettering.so")));
        PluginFactory::NodeMenus menus;
        // The menu is a non-null token, the address of a plain int. No hook here looks inside it,
        // and destroy does nothing because nothing was allocated.
        menus.make = [](const QByteArray&) { return reinterpret_cast<CreateNodeMenu*>(&menuTag); };
        menus.addEntry = [this](CreateNodeMenu*, const QByteArray& id, const QVector<QByteArray>&) {
            order.append(id);
        };
        menus.addNode = [](CreateNodeMenu*, const NodeInformation&) {};
        menus.destroy = [](CreateNodeMenu*) {};
        registry.setNodeMenus(menus);
        // Tools go into the same list as the node entries, so their order relative to the nodes
        // can be checked, not just the order within each sort.
        registry.setToolSink([this](const QByteArray& id, PluginFactory::ToolFactory) { order.append(id); });
        // The hooks are already set, so a menu entry added here would be recorded too. The tests
        // count on there being none, as they expect the plug-in's node at position 0.
        registerCommandKinds(registry, KindStage::BeforePlugins);
        // Installed before the load, so that whatever asks for the installed registry while the
        // module loads gets this one.
        PluginFactory::install(&registry);
        registry.loadPluginsFromFolder(QDir(dir.path()));
    }
    void TearDown() override
    {
        // This runs before the members are destroyed, so the installed pointer never outlives the
        // registry it points to.
        PluginFactory::install(previousRegistry);
        setRunningVersion(previousVersion);
    }

    QVersionNumber previousVersion;
    PluginFactory* previousRegistry = nullptr;
    // Declared before the registry and so destroyed after it: the folder with the copied module
    // stays until the registry is gone.
    QTemporaryDir dir;
    PluginFactory registry;
    QVector<QByteArray> order;
};

TEST_F(LoadedText, ReportsItsIdentity)
{
    // Fatal, because first() on an empty list is not allowed.
    ASSERT_EQ(registry.plugins().size(), 1);
    IPlugin* plugin = registry.plugins().first();
    EXPECT_EQ(plugin->id(), QStringLiteral("krel.core.text"));
    EXPECT_EQ(plugin->name(), QStringLiteral("Text"));
    EXPECT_EQ(plugin->description(), QStringLiteral("Adds text features"));
    EXPECT_EQ(plugin->version(), QVersionNumber(1, 0, 0));
    EXPECT_EQ(plugin->minimumHostVersion(), QVersionNumber(1, 0, 0));
    EXPECT_TRUE(plugin->licenses().isEmpty());
    EXPECT_FALSE(plugin->credits().isValid());
}

TEST_F(LoadedText, RegistersTheTextNodeStampedWithItsId)
{
    using C = NodeInformation::NodeCategoryIds;
    const NodeInformation info = registry.getNodeInfo("krel.plugin.node.text");
    EXPECT_EQ(info.id, QByteArray("krel.plugin.node.text"));
    EXPECT_EQ(info.pluginId, QByteArray("krel.core.text"));
    EXPECT_EQ(info.categories, (QVector<QByteArray>{C::Virudi, C::Generator}));
    EXPECT_EQ(info.attributes, 1);
    EXPECT_EQ(info.inputType, 0);
    EXPECT_EQ(info.outputType, 2);
    EXPECT_EQ(info.components, 0);
    EXPECT_TRUE(info.commandId.isEmpty());
    EXPECT_FALSE(bool(info.commandFactory));
    std::unique_ptr<Node> node(registry.createNode("krel.plugin.node.text", true));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->nodeType(), QByteArray("krel.plugin.node.text"));
    // value(0) yields an empty id when nothing was recorded, so the test fails here instead of
    // reading out of range.
    EXPECT_EQ(order.value(0), QByteArray("krel.plugin.node.text"));
}

TEST_F(LoadedText, RegistersTheRasterTextNodeAndTheToolAfterItInOrder)
{
    using C = NodeInformation::NodeCategoryIds;
    // The whole list is compared, so an extra or repeated registration fails as well as a wrong
    // order.
    EXPECT_EQ(order, (QVector<QByteArray>{"krel.plugin.node.text", "krel.plugin.node.raster_text",
                                          "krel.plugin.tool.text"}));
    const NodeInformation info = registry.getNodeInfo("krel.plugin.node.raster_text");
    EXPECT_EQ(info.id, QByteArray("krel.plugin.node.raster_text"));
    EXPECT_EQ(info.pluginId, QByteArray("krel.core.text"));
    EXPECT_EQ(info.categories, (QVector<QByteArray>{C::Raster, C::Generator}));
    EXPECT_EQ(info.attributes, 1);
    EXPECT_EQ(info.inputType, 0);
    EXPECT_EQ(info.outputType, 1);
    EXPECT_EQ(info.components, 0);
    EXPECT_TRUE(info.commandId.isEmpty());
    std::unique_ptr<Node> node(registry.createNode("krel.plugin.node.raster_text", true));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->nodeType(), QByteArray("krel.plugin.node.raster_text"));

    const ToolInformation tool = registry.getToolInfo("krel.plugin.tool.text");
    EXPECT_EQ(tool.id, QByteArray("krel.plugin.tool.text"));
    EXPECT_EQ(tool.pluginId, QByteArray("krel.core.text"));
    // An empty std::function throws when called, so the factory is checked before its use.
    ASSERT_TRUE(bool(tool.factory));
    std::unique_ptr<Tool> made(tool.factory());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->id(), QByteArray("krel.plugin.tool.text"));
}

} // namespace lettering_loading_test
} // namespace krel
