// The built vector module, loaded by the real plug-in loader from an
// extensions folder into a registry of its own: the records it registers,
// in the order it registers them, and the menus that offer them.

#include "tests/plugins/shapes/registration_rows.h"

#include "studio/commands/command_kinds.h"
#include "studio/core/program_version.h"
#include "studio/plugins/iplugin.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/value_types.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace krel::test {
namespace shapes_registry_test {

int menuTag = 0;

class LoadedShapes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerValueTypes();
        // The version and the installed registry are process-wide, so they are saved before
        // anything below replaces them, and before the first assertion. GoogleTest runs TearDown
        // even after a fatal failure in SetUp, and it then has real values to put back.
        previousVersion = runningVersion();
        previousRegistry = PluginFactory::installed();
        setRunningVersion(programVersion());
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.path() + QStringLiteral("/libkrel-shapes");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KREL_SHAPES_PLUGIN_DIR "/libkrel-shapes.so"),
                                folder + QStringLiteral("/libkrel-shapes.so")));
        PluginFactory::NodeMenus menus;
        menus.make = [](const QByteArray&) { return reinterpret_cast<CreateNodeMenu*>(&menuTag); };
        // `order` and `menuCategories` grow in step, so entry i of one belongs to entry i of the
        // other. The test of the table order compares both lists with the table.
        menus.addEntry = [this](CreateNodeMenu*, const QByteArray& id, const QVector<QByteArray>& categories) {
            order.append(id);
            menuCategories.append(categories);
        };
        menus.addNode = [](CreateNodeMenu*, const NodeInformation&) {};
        menus.destroy = [](CreateNodeMenu*) {};
        // The menus must be in place before the folder is loaded, since the entries the tests
        // check are recorded through these callbacks during the load.
        registry.setNodeMenus(menus);
        registerCommandKinds(registry, KindStage::BeforePlugins);
        // Code that asks for `PluginFactory::installed()` during the load gets this registry and
        // not the one the process had before.
        PluginFactory::install(&registry);
        registry.loadPluginsFromFolder(QDir(dir.path()));
    }
    void TearDown() override
    {
        // The registry is a member and dies with the fixture soon after this, so the installed
        // pointer has to leave it first.
        PluginFactory::install(previousRegistry);
        setRunningVersion(previousVersion);
    }

    QVersionNumber previousVersion;
    PluginFactory* previousRegistry = nullptr;
    // Declared before `registry`, so it is destroyed after it: the folder with the copied module
    // is still there while the registry is torn down.
    QTemporaryDir dir;
    PluginFactory registry;
    QVector<QByteArray> order;
    QVector<QVector<QByteArray>> menuCategories;
};

TEST_F(LoadedShapes, RegistersTheBuiltRowsInTableOrderIntoTheirSubmenus)
{
    ASSERT_EQ(registry.plugins().size(), 1);
    EXPECT_EQ(registry.plugins().first()->id(), QStringLiteral("krel.plugins.virudi"));
    QVector<QByteArray> expected;
    QVector<QVector<QByteArray>> expectedCategories;
    for (const ShapesRow& row : shapesRowsSpec()) {
        const NodeInformation info = registry.getNodeInfo(row.id);
        // A row that is not built must be unknown to the registry, which answers with a record
        // whose id is empty. A built row without categories must be registered but adds nothing to
        // the expected menu entries.
        if (!row.built) {
            EXPECT_TRUE(info.id.isEmpty()) << row.id;
            continue;
        }
        EXPECT_EQ(info.pluginId, QByteArray("krel.plugins.virudi"));
        if (!row.categories.isEmpty()) {
            expected.append(row.id);
            expectedCategories.append(row.categories);
        }
    }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(menuCategories, expectedCategories);
    // Keeps the two comparisons above from passing on short or empty lists.
    ASSERT_GE(order.size(), 20);
}

TEST_F(LoadedShapes, OffersNoKindToTheMaskMenuYet)
{
    for (const NodeInformation& info : registry.nodesWithAttributes(NodeInformation::MaskMenu))
        EXPECT_NE(info.pluginId, QByteArray("krel.plugins.virudi")) << info.id.constData();
}

TEST_F(LoadedShapes, OffersTheBuiltVariableKindsToTheVariableMenu)
{
    QVector<QByteArray> offered;
    for (const NodeInformation& info : registry.nodesWithAttributes(NodeInformation::VariableMenu))
        if (info.pluginId == QByteArray("krel.plugins.virudi"))
            offered.append(info.id);
    QVector<QByteArray> expected;
    for (const ShapesRow& row : shapesRowsSpec())
        if (row.built && (row.menuFlags & NodeInformation::VariableMenu))
            expected.append(row.id);
    // Sorting both sides leaves the order of the registry's answer out of the test, while a
    // missing, extra or doubled id still shows.
    std::sort(offered.begin(), offered.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(offered, expected);
    EXPECT_TRUE(offered.contains("krel.plugin.node.create_variable"));
}

TEST_F(LoadedShapes, AnOlderHostDoesNotInitialiseIt)
{
    PluginFactory::install(previousRegistry);
    PluginFactory older;
    // The version must be lowered before the load. TearDown restores it, so this test does not.
    setRunningVersion(QVersionNumber(1, 0, 1));
    PluginFactory::install(&older);
    older.loadPluginsFromFolder(QDir(dir.path()));
    EXPECT_TRUE(older.plugins().isEmpty());
    EXPECT_TRUE(older.getNodeInfo("krel.plugin.node.rectangle").id.isEmpty());
    // `older` is a local and is about to be destroyed, so the installed pointer must move off it.
    // The checks above are non-fatal, so this line is reached even when they fail.
    PluginFactory::install(&registry);
}

} // namespace shapes_registry_test
} // namespace krel::test
