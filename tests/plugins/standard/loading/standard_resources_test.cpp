// The pictures the standard module compiles in and the settings it brings,
// as the running program sees them once the module has loaded.

#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/plugins/iplugin.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/widget_fixture.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

namespace krel::test {
namespace standard_resources_test {

using StandardResources = WidgetTest;

TEST_F(StandardResources, CursorsAndHintIconsLoadAtTheirSizes)
{
    struct Picture
    {
        const char* path;
        QSize size;
    };
    const std::vector<Picture> pictures = {
        {":/plugin_resources/cursors/pointer-white.png", {32, 32}},
        {":/plugin_resources/cursors/pointer-black.png", {32, 32}},
        {":/plugin_resources/cursors/pointer-white-plus.png", {32, 32}},
        {":/plugin_resources/cursors/pointer-white-minus.png", {32, 32}},
        {":/plugin_resources/cursors/pointer-white-close.png", {32, 32}},
        {":/plugin_resources/icons/mouse-left-click.png", {24, 24}},
        {":/plugin_resources/icons/command-key.png", {18, 18}},
        {":/plugin_resources/icons/drag-mouse.png", {37, 24}},
    };
    for (const Picture& p : pictures) {
        const QImage image(QString::fromLatin1(p.path));
        ASSERT_FALSE(image.isNull()) << p.path;
        EXPECT_EQ(image.size(), p.size) << p.path;
        EXPECT_TRUE(image.hasAlphaChannel()) << p.path;
    }
}

// The node colours come from the program's own defaults. The plug-in's
// settings file repeats none of them: a key another file already set is
// refused when the file loads, and the file is written back on quit with
// only what it gave, so a repeated key would empty the shipped file.
TEST_F(StandardResources, NodeColourSettingsHaveDefaults)
{
    IPlugin* plugin = PluginFactory::installed()->pluginWithId(QByteArrayLiteral("krel.core.plugins"));
    ASSERT_NE(plugin, nullptr);
    QFile file(plugin->folderPath() + QStringLiteral("/settings.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
    for (const char* key : {"krel.core.node.color.default", "krel.core.node.color.layer",
                            "krel.core.node.color.parameter"}) {
        EXPECT_FALSE(table.contains(QLatin1String(key))) << key;
        EXPECT_TRUE(applicationSetting(key).value<QColor>().isValid()) << key;
    }
}

} // namespace standard_resources_test
} // namespace krel::test
