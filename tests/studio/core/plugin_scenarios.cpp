// The child side of the plug-in tests: the parent arranges the program
// folder's "extensions" (see plugin_test.cpp), the child starts the
// application and checks what loading made of it. Nothing here may rely on
// static objects of the test program: these functions run before main().

#include "plugin_scenarios.h"
#include "scenario_log.h"

#include "studio/core/core.h"
#include "studio/core/help_manager.h"
#include "studio/plugins/iplugin.h"
#include "studio/gui/krel_core.h"
#include "studio/core/localization.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/project_plugin.h"
#include "studio/core/settings.h"
#include "studio/commands/default_command.h"
#include "studio/core/resource_manager.h"
#include "studio/parameters/double_parameter.h"
#include "studio/graph/node.h"
#include "studio/gui/alert_pop_over.h"
#include "studio/gui/default_panel.h"
#include "studio/gui/gui_manager.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QApplication>
#include <QSettings>

#include <cstdio>

namespace krel::test {

namespace plugin_scenarios {

// Starts the application on a prepared program folder and checks the plug-ins, help, settings,
// texts, nodes and layout files that result. Each scenario installs the collecting message handler
// first, so that lines logged while loading are not lost, then builds the core, calls init, and
// returns the failures its Checker gathered. What is loaded depends on the "extensions" folder
// beside the program, whose path this function gives. It asks Qt for the program's folder and so
// needs the core to exist already.
QString extensions()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/extensions");
}

// A project plug-in that stores one number.
class NumberPlugin : public ProjectPlugin
{
public:
    // The id given here is written into the record and must match the one the factory is
    // registered under, or reading finds no plug-in.
    NumberPlugin() : ProjectPlugin("krel.test.number") {}
    void writeToStream(QDataStream& stream) override { stream << number; }
    // The version comes from the record. It is kept so that the scenario can compare it with the
    // one that was written.
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override
    {
        stream >> number;
        readVersion = version;
    }
    qint32 number = 0;
    QVersionNumber readVersion;
};

class PlainNode : public Node
{
public:
    // The second argument is the attribute set. With 1 the node gets the container colour, as
    // scenario_node_clone_and_colors checks.
    PlainNode() : Node(QByteArrayLiteral("krel.test.plain"), 1) {}
};

} // namespace plugin_scenarios

// The three plug-ins share one id, so the load order decides two things in opposite ways: a search
// by id finds the first, while in the help tables the last one wins.
int scenario_plugins_load(int& argc, char** argv)
{
    using namespace plugin_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    QList<IPlugin*> added;
    // Connected before init, because the plug-ins are loaded and announced inside it. A later
    // connection would hear nothing.
    QObject::connect(PluginFactory::installed(), &PluginFactory::pluginAdded,
                     [&](IPlugin* plugin) { added.append(plugin); });
    core.init(ResourceManager());

    // Folders b, A and c load in the order A, b, c; the foreign plug-in,
    // the broken file and the folder of resources contribute nothing.
    const QList<IPlugin*> plugins = PluginFactory::installed()->plugins();
    CHECK(plugins.size() == 3);
    CHECK(added == plugins);
    // A failed CHECK does not leave the function, so the list is indexed only when it has the
    // expected size.
    if (plugins.size() == 3) {
        CHECK(plugins[0]->folderPath() == extensions() + QStringLiteral("/A"));
        CHECK(plugins[1]->folderPath() == extensions() + QStringLiteral("/b"));
        CHECK(plugins[2]->folderPath() == extensions() + QStringLiteral("/c"));
        // The same id thrice: the first loaded is found.
        CHECK(PluginFactory::installed()->pluginWithId("krel.test.alpha") == plugins[0]);
    }
    // The search by id respects case, whereas searchNodes further down finds "Alpha Node" from
    // "ALPHA N".
    CHECK(PluginFactory::installed()->pluginWithId("krel.test.ALPHA") == nullptr);
    // A folder with resources but no plug-in is passed over whole, so its setting must not turn
    // up.
    CHECK(!core::settings()->exists("krel.test.resources.setting"));
    CHECK(loggedContaining(QStringLiteral("/x/x.so")));

    // The plug-in's texts and settings were there inside `initialize`.
    CHECK(logged(QStringLiteral("initialize krel.test.alpha in %1/A sees text 'Hello' and setting '7'")
                     .arg(extensions())));

    // Nodes: named with the translation of their id, initialised on request.
    Node* node = PluginFactory::installed()->createNode("krel.test.alpha.node", true);
    // The argument true runs the node's initialisation, which shows in the " *" after the title.
    // With false the name is the bare title.
    CHECK(node && node->name() == QLatin1String("Alpha Node *"));
    // The registry hands out a new node on each call, and the caller has to delete it.
    delete node;
    node = PluginFactory::installed()->createNode("krel.test.alpha.node", false);
    CHECK(node && node->name() == QLatin1String("Alpha Node"));
    delete node;
    CHECK(PluginFactory::installed()->getNodeInfo("krel.test.alpha.node").pluginId == "krel.test.alpha");
    CHECK(PluginFactory::installed()->getNodeInfo("krel.test.alpha.node").title == QLatin1String("Alpha Node"));
    CHECK(PluginFactory::installed()->createNode("x", true) == nullptr);
    CHECK(logged(QStringLiteral("Could not find node: x")));
    CHECK(PluginFactory::installed()->searchNodes(QStringLiteral("ALPHA N")).size() == 1);

    // Help: the program's table, then the plug-ins' in order; later wins.
    HelpManager* help = core::help();
    CHECK(help->urlForId("krel.test.alpha.node")
          == QUrl::fromLocalFile(extensions() + QStringLiteral("/c/help/c.html")));
    // This id is in the table of A and in none that follows, so it survives the later tables.
    CHECK(help->urlForId("krel.test.only_a") == QUrl::fromLocalFile(extensions() + QStringLiteral("/A/help/a.html")));
    // An unknown id falls back to the program's own start page, the same address that homeUrl
    // gives.
    CHECK(help->urlForId("unknown")
          == QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/help/en/index.html")));
    CHECK(help->homeUrl()
          == QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/help/en/index.html")));
    // Sending the signal by hand stands for a change of language. The plug-ins' tables must still
    // win over the program's afterwards.
    emit core::localization()->languageChanged();
    CHECK(help->urlForId("krel.test.alpha.node")
          == QUrl::fromLocalFile(extensions() + QStringLiteral("/c/help/c.html")));
    return checker.failures;
}

// The running program is 1.2.25, the version scenario_registry_with_core finds in its records, so
// a plug-in asking for 1.2.26 is one step too new. It is left out while its neighbour loads.
int scenario_plugins_host_version(int& argc, char** argv)
{
    using namespace plugin_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    core.init(ResourceManager());
    const QList<IPlugin*> plugins = PluginFactory::installed()->plugins();
    // The size is tested first, because first() must not be called on an empty list.
    CHECK(plugins.size() == 1 && plugins.first()->id() == QLatin1String("krel.test.alpha"));
    CHECK(logged(QStringLiteral("Plugin Newer  requires a minimum host version of: 1.2.26")));
    // A plug-in that is too new leaves nothing behind, neither settings nor nodes. One whose
    // initialize fails does, as the next scenario shows.
    CHECK(!core::settings()->exists("krel.test.newer.setting"));
    CHECK(core::settings()->exists("krel.test.alpha.setting"));
    CHECK(PluginFactory::installed()->getNodeInfo("krel.test.newer.node").id.isEmpty());
    return checker.failures;
}

// The failure comes late, when the resources are merged and initialize has already registered a
// node. Only the plug-in itself is dropped: it is not listed, not announced and not found by its
// id.
int scenario_plugins_init_fails(int& argc, char** argv)
{
    using namespace plugin_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    int added = 0;
    QObject::connect(PluginFactory::installed(), &PluginFactory::pluginAdded, [&](IPlugin*) { ++added; });
    core.init(ResourceManager());
    CHECK(logged(QStringLiteral("Plugin Failed to initialize: Failing  version: 1.0.0")));
    CHECK(PluginFactory::installed()->plugins().isEmpty());
    CHECK(added == 0);
    CHECK(PluginFactory::installed()->pluginWithId("krel.test.failing") == nullptr);
    // Its resources stay merged and what it registered stays registered.
    CHECK(core::settings()->getValue("krel.test.failing.setting").toInt() == 3);
    CHECK(core::languageCode() == QLatin1String("en"));
    CHECK(translateString("krel.test.failing.greeting") == QLatin1String("Hi"));
    // Other menu files may be registered too, so one matching path among them is enough.
    bool menus = false;
    for (const Resource& resource : core.resources()->resourcesForType(Resource::MenusJson))
        menus = menus || resource.path == extensions() + QStringLiteral("/failing/menus.json");
    CHECK(menus);
    CHECK(PluginFactory::installed()->getNodeInfo("krel.test.failing.node").id == "krel.test.failing.node");
    return checker.failures;
}

int scenario_plugins_refused(int& argc, char** argv)
{
    using namespace plugin_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    core.init(ResourceManager());

    // The good plug-in loads; each broken one is refused with a warning that
    // names its folder and the loader's reason, and the start goes on.
    const QList<IPlugin*> plugins = PluginFactory::installed()->plugins();
    CHECK(plugins.size() == 1 && plugins.first()->id() == QLatin1String("krel.test.alpha"));
    // The names are in alphabetical order, because the loop below compares them with the refused
    // plug-ins position by position.
    const QStringList broken = {QStringLiteral("foreign-machine"), QStringLiteral("missing-data"),
                                QStringLiteral("missing-function"), QStringLiteral("truncated")};
    const QList<PluginFactory::RefusedPlugin> refused = PluginFactory::installed()->refusedPlugins();
    CHECK(refused.size() == broken.size());
    // Both sizes bound the loop, so a wrong count is reported as a failure and does not read past
    // the end of a list.
    for (int i = 0; i < broken.size() && i < refused.size(); ++i) {
        const QString folder = extensions() + QLatin1Char('/') + broken[i];
        CHECK(refused[i].folder == folder);
        CHECK(!refused[i].reason.isEmpty());
        // The log and the list of refused plug-ins must give the same reason, so the expected line
        // is built from the list.
        CHECK(logged(QStringLiteral("Plugin in %1 could not be loaded: %2").arg(folder, refused[i].reason)));
    }
    // The missing symbols are named by the loader.
    CHECK(loggedContaining(QStringLiteral("krelTestRetiredValue")));
    CHECK(loggedContaining(QStringLiteral("krelTestRetiredFunction")));
    // A folder of resources alone is no refused plug-in.
    for (const PluginFactory::RefusedPlugin& plugin : refused)
        CHECK(!plugin.folder.endsWith(QLatin1String("/resources-only")));

    // The person is told once, without being stopped.
    CHECK(core.launchGui());
    QList<AlertPopOver*> shown;
    // The pop-over is a window of its own and is found among the top-level widgets by object name.
    // Hidden ones do not count, since only a visible notice reaches the person.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* popOver = qobject_cast<AlertPopOver*>(widget);
        if (popOver && popOver->objectName() == QLatin1String("refusedPlugins") && popOver->isVisible())
            shown.append(popOver);
    }
    CHECK(shown.size() == 1);
    if (shown.size() == 1) {
        CHECK(!shown.first()->isModal());
        // The text of all labels is joined, so the checks do not depend on how the pop-over
        // spreads the names and reasons over them.
        QString text;
        for (QLabel* label : shown.first()->findChildren<QLabel*>())
            text += label->text();
        for (const QString& name : broken)
            CHECK(text.contains(name + QStringLiteral(": ")));
        // The plug-in that did load must not be named in the notice.
        CHECK(!text.contains(QLatin1String("alpha")));
        // Closed here so that the second count finds a notice only if the next launch shows one
        // again.
        shown.first()->close();
    }
    core.closeGui();
    // A second launch in the same process must stay quiet, although the list of refused plug-ins
    // has not been loaded anew.
    CHECK(core.launchGui());
    int again = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("refusedPlugins") && widget->isVisible())
            ++again;
    }
    CHECK(again == 0);
    return checker.failures;
}

// Uses the registry directly after a normal start: nodes, commands and project plug-ins are made
// by id, and project plug-ins also go through a stream and back.
int scenario_registry_with_core(int& argc, char** argv)
{
    using namespace plugin_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    core.init(ResourceManager());
    PluginFactory* registry = PluginFactory::installed();

    // The framework's project plug-ins are there after `init`.
    for (const QByteArray& id : {QByteArrayLiteral("krel.plugin.viewport.state_saver"),
                                 QByteArrayLiteral("krel.plugin.node.param_layout_state_saver")}) {
        // Each call makes a new object that the caller owns. A null result fails the CHECK, and
        // deleting null does nothing.
        ProjectPlugin* plugin = registry->createProjectPlugin(id);
        CHECK(plugin && plugin->id() == id);
        delete plugin;
    }

    // Node titles come from the language files; the id stands in without.
    registry->registerPluginNode(NodeInformation([] { return new PlainNode(); }));
    NodeInformation plain;
    plain.id = "krel.test.plain";
    plain.factory = [] { return new PlainNode(); };
    registry->registerPluginNode(plain);
    // No language file has a text for this id, and translating an unknown id gives the id itself,
    // which becomes the title.
    CHECK(registry->getNodeInfo("krel.test.plain").title == QLatin1String("krel.test.plain"));
    Node* node = registry->createNode("krel.test.plain", false);
    CHECK(node && node->name() == QLatin1String("krel.test.plain"));
    delete node;

    // Commands: an unknown id only says so when run.
    Command* command = registry->createCommand(nullptr, "krel.test.nothing");
    CHECK(dynamic_cast<DefaultCommand*>(command) != nullptr);
    if (command) {
        CHECK(command->enableMode() == Command::Always);
        command->execute(CommandContext());
    }
    CHECK(logged(QStringLiteral("Command: krel.test.nothing could not be loaded.")));
    delete command;

    // Project plug-in records.
    registry->registerPluginProject("krel.test.number", [] { return new NumberPlugin(); });
    NumberPlugin written;
    written.number = 42;
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Writes the program's version, the id and then whatever writeToStream adds, which is a
        // single number here.
        out << static_cast<ProjectPlugin*>(&written);
    }
    {
        QDataStream in(bytes);
        ProjectPlugin* read = nullptr;
        in >> read;
        // The cast gives null if nothing was read or if another kind of plug-in was made, so the
        // checks below test the pointer before using it.
        auto* number = dynamic_cast<NumberPlugin*>(read);
        CHECK(in.status() == QDataStream::Ok);
        CHECK(number && number->number == 42 && number->id() == "krel.test.number");
        // The version handed to readFromStream is the one stored in the record, here that of the
        // running program.
        CHECK(number && number->readVersion == QVersionNumber(1, 2, 25));
        delete read;
    }
    {
        // A plug-in that writes nothing: the version and the id only.
        ProjectPlugin empty("krel.test.empty");
        QByteArray record;
        QDataStream out(&record, QIODevice::WriteOnly);
        out << &empty;
        QByteArray expected;
        QDataStream head(&expected, QIODevice::WriteOnly);
        head << QVersionNumber(1, 2, 25) << QByteArray("krel.test.empty");
        // Compared byte by byte: if anything were written around or after the version and the id,
        // older records could no longer be told apart from this form.
        CHECK(record == expected);

        // Unknown id: null, the stream not Ok, nothing read past the id.
        QDataStream in(record);
        // Starts as a pointer that is not null, so the check proves that reading sets it to null
        // and does not merely leave it alone. It is never followed.
        ProjectPlugin* read = reinterpret_cast<ProjectPlugin*>(&empty);
        in >> read;
        CHECK(read == nullptr);
        CHECK(in.status() != QDataStream::Ok);
        CHECK(logged(QStringLiteral("Could not find project plugin: krel.test.empty")));
    }
    {
        // A cut record makes nothing.
        QDataStream in(bytes.left(6));
        ProjectPlugin* read = nullptr;
        in >> read;
        CHECK(read == nullptr && in.status() != QDataStream::Ok);
    }

    // An id without a page of its own gets the program's "invalid" page.
    HelpManager* help = core::help();
    CHECK(help->urlForId("krel.test.nothing").isValid());
    return checker.failures;
}

// Needs two runs on the same store: the first keeps a material and the second finds it. A file
// named "second-run" beside the program tells them apart and has to be there before the second
// start.
int scenario_material_is_kept(int& argc, char** argv)
{
    using namespace plugin_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    {
        // The core lives in an inner block, so it is gone, and its settings with it, before the
        // store is opened directly below.
        KrelCore core(argc, argv);
        const bool second = QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/second-run"));
        core.init(ResourceManager());
        Material material = core::settings()->material();
        if (!second) {
            // The shipped pattern until something is stored.
            CHECK(material.fillPattern().raster().width() == 32);
            Material changed;
            // Quarters and halves are exact in binary, so the comparison in the second run is not
            // disturbed by rounding.
            changed.setFillColor(Color(0.25, 0.5, 0.75, 0.0, 1.0));
            core::settings()->setMaterial(changed, false);
        } else {
            // The defaults are not enough to pass here; the colour has to come from what the first
            // run stored.
            CHECK(material.fillColor() == Color(0.25, 0.5, 0.75, 0.0, 1.0));
        }
        const QVector<VariableInfo> presets = core::settings()->variablePresets();
        CHECK(presets.size() == 4);
        if (presets.size() == 4) {
            CHECK(presets[0].name == QLatin1String("thickness") && presets[0].type == VariableDouble
                  && presets[0].component == PointComponent);
            CHECK(presets[1].name == QLatin1String("offset") && presets[1].type == VariableDouble);
            CHECK(presets[2].name == QLatin1String("decoration") && presets[2].type == VariableInt);
            CHECK(presets[3].name == QLatin1String("color") && presets[3].type == VariableColor
                  && presets[3].component == PathComponent);
        }
    }
    QSettings store;
    store.beginGroup(QStringLiteral("app"));
    // The value must come back as a material and not as text or plain bytes. Qt can do that only
    // when it knows the type and its stream operators.
    CHECK(QByteArray(store.value(QStringLiteral("material")).typeName()) == "krel::Material");
    return checker.failures;
}

// Restores a layout that was written beforehand, saves it again and reads the copy field by field.
// It then tries files that cannot be used, and ends with the saving done on quitting.
int scenario_layout_restore_and_save(int& argc, char** argv)
{
    using namespace plugin_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    core.init(ResourceManager());
    // The parent wrote a layout naming a panel that no plug-in provides.
    CHECK(core.launchGui());
    GuiManager* gui = core.gui();
    CHECK(gui->windows().size() == 1);
    QMainWindow* window = gui->mainWindow();
    CHECK(window && window->isVisible());
    // A panel that cannot be made is replaced by a DefaultPanel that carries the missing id.
    // Without it, saving the layout would lose the person's panel.
    DefaultPanel* placeholder = nullptr;
    if (window) {
        for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
            if (auto* panel = dock->findChild<DefaultPanel*>())
                placeholder = panel;
        }
    }
    CHECK(placeholder && placeholder->id() == "krel.panel.gone");

    // Saving writes the same id back, in its dock area.
    const QString copy = KrelCore::appDataPath() + QStringLiteral("/copy.layout");
    CHECK(gui->saveLayout(copy));
    QFile file(copy);
    CHECK(file.open(QIODevice::ReadOnly));
    QDataStream in(&file);
    // The types must match the written fields exactly, since the stream holds no names or types.
    // The order is windows, docks of the window, then id, area and state of a dock.
    qint32 windows = 0, docks = 0, area = 0;
    QByteArray id, state;
    in >> windows >> docks >> id >> area >> state;
    // With one window and one dock the fields follow each other directly. With more docks they
    // would repeat, and this single read would no longer cover them.
    CHECK(in.status() == QDataStream::Ok && windows == 1 && docks == 1);
    CHECK(id == "krel.panel.gone" && area == Qt::LeftDockWidgetArea && !state.isEmpty());
    file.close();

    // Missing and damaged files are refused; the caller builds the default.
    CHECK(!gui->restoreLayout(KrelCore::appDataPath() + QStringLiteral("/none.layout")));
    CHECK(logged(QStringLiteral("Could not open layout file for reading.")));
    QFile damaged(KrelCore::appDataPath() + QStringLiteral("/damaged.layout"));
    CHECK(damaged.open(QIODevice::WriteOnly));
    // Ten bytes: the two counts take eight, and the two left over are too few for the length that
    // precedes the id. The file therefore ends in the middle of a record.
    damaged.write(QByteArray::fromHex("7fffffff00000003ffff"));
    damaged.close();
    CHECK(!gui->restoreLayout(damaged.fileName()));
    // A refused file is checked whole before any window is touched.
    CHECK(gui->windows().size() == 1);
    // Folders cannot be made below /proc, so opening fails there whatever rights the user has.
    CHECK(!gui->saveLayout(QStringLiteral("/proc/no/such/folder/startup.layout")));
    CHECK(logged(QStringLiteral("Could not open layout file for saving.")));

    // Quitting saves the layout when the setting allows (its default).
    QFile::remove(KrelCore::appDataPath() + QStringLiteral("/startup.layout"));
    gui->prepareForQuit();
    CHECK(QFile::exists(KrelCore::appDataPath() + QStringLiteral("/startup.layout")));
    core::settings()->setValue("krel.settings.gui.save_on_exit", false);
    QFile::remove(KrelCore::appDataPath() + QStringLiteral("/startup.layout"));
    gui->prepareForQuit();
    CHECK(!QFile::exists(KrelCore::appDataPath() + QStringLiteral("/startup.layout")));
    core.closeGui();
    return checker.failures;
}

int scenario_node_clone_and_colors(int& argc, char** argv)
{
    using namespace plugin_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    core.init(ResourceManager());
    PluginFactory* registry = PluginFactory::installed();

    // The default colour follows the attributes the constructor received.
    const auto settingColor = [](const char* key) {
        Color c;
        c.fromQColor(applicationSetting(key, QVariant()).value<QColor>());
        return c;
    };
    CHECK(PlainNode().color() == settingColor("krel.core.node.color.container"));
    // With both attributes set the layer colour wins over the container colour.
    CHECK(Node("krel.test.layer", Node::LayerAttribute | Node::Container).color()
          == settingColor("krel.core.node.color.layer"));
    CHECK(Node("krel.test.parameter", Node::ParameterNodeAttribute).color()
          == settingColor("krel.core.node.color.parameter"));
    CHECK(Node("krel.test.plain", 0).color() == settingColor("krel.core.node.color.default"));
    // If the settings were missing, both sides of a comparison could be the same empty colour and
    // pass. This rules that out for the default key.
    CHECK(!(settingColor("krel.core.node.color.default") == Color()));

    NodeInformation plain;
    plain.id = "krel.test.plain";
    plain.factory = [] { return new PlainNode(); };
    // Cloning makes the copy through the registry, so the kind has to be registered first. The
    // last check shows the other case, where the clone is null.
    registry->registerPluginNode(plain);
    Node* original = registry->createNode("krel.test.plain", true);
    CHECK(original != nullptr);
    if (original) {
        original->setName(QStringLiteral("Original"));
        original->addUserParameter(new DoubleParameter(0, QVariant(4.0), 2));
        // Set to a value other than the initial one, so that the copy's version of 1 shows that
        // the version is not carried over.
        original->setVersion(3);
        Node* copy = original->clone();
        CHECK(copy != nullptr);
        if (copy) {
            // The copy keeps the unique id of the original, so that id alone does not tell the two
            // nodes apart.
            CHECK(copy->uniqueId() == original->uniqueId());
            CHECK(copy->name() == QLatin1String("Original"));
            CHECK(copy->version() == 1);
            CHECK(copy->parameters().size() == original->parameters().size());
            CHECK(copy->userParameterCount() == 1);
            // The first user parameter is found under 1000. The copy must hold an object of its
            // own with the same value, since both nodes are deleted separately below.
            Parameter* p = copy->parameter(1000);
            CHECK(p && p != original->parameter(1000) && p->value().toDouble() == 4.0);
            CHECK(copy->exposedParameters().size() == original->exposedParameters().size());
            delete copy;
        }
        delete original;
    }
    // A kind the registry cannot make has no clone.
    CHECK(Node("krel.test.unregistered", 0).clone() == nullptr);
    return checker.failures;
}

} // namespace krel::test
