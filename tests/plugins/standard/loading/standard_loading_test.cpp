// The built standard module in the running program: what it reports, the
// root object its entry point hands out, and the commands it registers.

#include "studio/commands/command.h"
#include "studio/core/core.h"
#include "studio/plugins/iplugin.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/widget_fixture.h"

#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

#include <memory>

namespace krel::test {
namespace standard_loading_main {
// Checks one loaded plug-in from three sides: the instance the running program holds, the library
// file in its folder, and the commands the factory makes from their ids. The tests share no state
// of their own; they go through the installed factory for the plug-in or the command they need.
// The function declared here supplies the logged messages that the first test searches for a
// failed initialization.
const QStringList& loggedMessages();
}

namespace standard_loading_test {

class StandardInTheProgram : public WidgetTest
{
protected:
    IPlugin* plugin() { return PluginFactory::installed()->pluginWithId(QByteArrayLiteral("krel.core.plugins")); }
};

TEST_F(StandardInTheProgram, LoadsAndReportsItself)
{
    IPlugin* p = plugin();
    // An assertion that ends the test, since the lines below dereference the pointer.
    ASSERT_NE(p, nullptr) << "Plugin Failed to initialize";
    for (const QString& message : standard_loading_main::loggedMessages())
        EXPECT_FALSE(message.contains(QStringLiteral("Plugin Failed to initialize"))) << message.toStdString();
    EXPECT_EQ(p->name(), QStringLiteral("Core Plugins"));
    EXPECT_EQ(p->version(), QVersionNumber(1, 0, 0));
    EXPECT_EQ(p->minimumHostVersion(), QVersionNumber(1, 0, 0));
    EXPECT_TRUE(p->credits().toString().isEmpty());
    ASSERT_FALSE(p->folderPath().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(p->folderPath() + QLatin1Char('/')
                                  + p->licenses().value(QStringLiteral("Fast Noise"))));

    const QString module = p->folderPath() + QStringLiteral("/libkrel-standard.so");
    QPluginLoader loader(module);
    // Qt reads this from the file without creating the root object. The MetaData key would hold
    // the contents of a JSON file named in the plug-in macro, so its absence means that none was
    // embedded.
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(meta.value(QStringLiteral("IID")).toString(), QStringLiteral("krel.krel-desktop.IPlugin"));
    EXPECT_EQ(meta.value(QStringLiteral("className")).toString(), QStringLiteral("KrelPlugins"));
    EXPECT_FALSE(meta.contains(QStringLiteral("MetaData")));

    QLibrary library(module);
    using Instance = QObject* (*)();
    auto instance = reinterpret_cast<Instance>(library.resolve("qt_plugin_instance"));
    ASSERT_NE(instance, nullptr);
    // The entry point keeps a single root object, so two calls must give one address, and that
    // address must be the plug-in the factory already holds.
    QObject* first = instance();
    EXPECT_EQ(instance(), first);
    EXPECT_EQ(qobject_cast<IPlugin*>(first), p);
}

TEST_F(StandardInTheProgram, RegistersItsCommandsWithTheirTexts)
{
    for (const char* id : {"krel.plugin.command.about", "krel.plugin.command.show_quickstart",
                           "krel.plugin.command.update_application", "krel.plugin.command.create_status",
                           "krel.plugin.command.create_help"}) {
        // The test owns the command, which is deleted at the end of each turn.
        std::unique_ptr<Command> command(PluginFactory::installed()->createCommand(nullptr, id));
        ASSERT_NE(command, nullptr) << id;
        EXPECT_EQ(command->id(), QByteArray(id));
        EXPECT_EQ(command->enableMode(), Command::Always) << id;
    }
    EXPECT_EQ(translateString("krel.panel.help"), QStringLiteral("Help"));
}

} // namespace standard_loading_test
} // namespace krel::test
