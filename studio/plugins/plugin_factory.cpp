/*
 * Keeps tables from ids to factories and turns an id into a new object on request, behind a single
 * private state object. Tables fill in stages: the constructor runs the kind table once, folder
 * loading lets each plug-in register from its initialize call, and init() starts the system
 * plug-ins and runs the kind table again. Registration writes a table entry and may also feed a
 * hook, such as the tool sink or the node menu; hooks are not replayed, so they have to be set
 * before the registrations they should see. Creation looks the id up, calls the stored factory and
 * otherwise uses a fallback or returns null. File reading and writing choose an I/O plug-in by
 * feature bits and file suffix instead of by id.
 */
#include "studio/plugins/plugin_factory.h"

#include "studio/core/core.h"
#include "studio/core/program_version.h"
#include "studio/core/resource_manager.h"
#include "studio/graph/node.h"
#include "studio/plugins/io_plugin.h"
#include "studio/plugins/iplugin.h"
#include "studio/core/logging.h"
#include "studio/plugins/project_plugin.h"
#include "studio/plugins/system_plugin.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QPluginLoader>

namespace krel {

namespace {

// The localised text of an id; the id itself without an application.
QString titleFor(const QByteArray& id)
{
    return translateString(id);
}

// The file of the plug-in in folder `name`: the folder's name followed by
// the platform's suffix for loadable modules.
QString pluginFileName(const QString& name)
{
#if defined(Q_OS_MACOS)
    return name + QStringLiteral(".dylib");
#elif defined(Q_OS_WIN)
    return name + QStringLiteral(".dll");
#else
    return name + QStringLiteral(".so");
#endif
}

} // namespace

// State behind the registry. Of the raw pointers here, the system plug-ins and nodeMenu are
// deleted by the registry, while the entries of io and plugins are only referred to. The command
// entries made in registerPluginNode keep the address of this object, so it has to stay in place
// for the registry's whole life.
struct PluginFactory::Impl {
    QHash<QByteArray, NodeInformation> nodes;
    QHash<QByteArray, ToolInformation> tools;
    QHash<QByteArray, CommandFactory> commands;
    QHash<QByteArray, PanelFactory> panels;
    QHash<QByteArray, OverlayFactory> overlays;
    QHash<QByteArray, LibraryItemFactory> libraryItems;
    QHash<QByteArray, ProjectPluginFactory> projects;
    QHash<QByteArray, DiagramFactory> diagrams;
    QHash<QByteArray, ProcessRasterFactory> processes;
    QHash<QByteArray, SystemPlugin*> systems;
    QHash<QByteArray, IOPlugin*> io;
    // Menu factories and edit handlers have no id, so they are kept in registration order and
    // registering one twice keeps it twice.
    QList<MenuPluginFactory> parameterMenus;
    QList<LibraryEditHandler> editHandlers;
    CreateNodeMenu* nodeMenu = nullptr;
    QList<IPlugin*> plugins;
    // Holds loader failures only. A plug-in that loads but needs a newer host, or whose initialize
    // returns false, is logged and not listed here.
    QList<RefusedPlugin> refused;

    // The hooks from here to menus may be empty; each one is tested before it is called, so a
    // registry without an application around it still works.
    std::function<void(const ResourceManager&)> mergeResources;
    std::function<void(const QByteArray&, ToolFactory)> toolSink;
    std::function<Command*(CommandContainer*, const NodeInformation&)> nodeCommand;
    std::function<Command*(CommandContainer*, const QByteArray&)> fallbackCommand;
    std::function<Panel*(const QByteArray&)> fallbackPanel;
    std::function<ViewportLayer*(const QByteArray&)> fallbackOverlay;
    NodeMenus menus;

    void registerPlugin(PluginFactory* factory, QObject* object, const QString& folder);

    // The plug-ins of one kind and direction, in table order.
    QVector<IOPlugin*> ioPlugins(int kind, int direction) const
    {
        QVector<IOPlugin*> list;
        for (IOPlugin* plugin : io) {
            // One integer carries both the kind bits and the direction bits, so both tests are
            // needed. With made-up bits, a kind of 1 and a direction of 8, features 9 passes,
            // while features 1 or 8 alone does not. The bits are not paired: a plug-in with two
            // kinds and both directions is listed for all four combinations.
            const int features = plugin ? plugin->features() : 0;
            if ((features & kind) && (features & direction))
                list.append(plugin);
        }
        return list;
    }

    QStringList extensions(int kind, int direction) const
    {
        // An extension offered by two plug-ins appears twice in the result.
        QStringList list;
        for (IOPlugin* plugin : ioPlugins(kind, direction))
            list += plugin->extensions();
        return list;
    }

    // The plug-ins that handle the file's lower-cased suffix.
    QVector<IOPlugin*> handlers(const QFile* file, int kind, int direction, QString* suffix) const
    {
        *suffix = file ? QFileInfo(file->fileName()).suffix().toLower() : QString();
        // The suffix is the part after the last dot, so "scan.v2.PNG" gives "png". A null file
        // gives an empty suffix. The suffix is handed back even when no plug-in matches, because
        // callers put it into their error message.
        QVector<IOPlugin*> list;
        for (IOPlugin* plugin : ioPlugins(kind, direction)) {
            // The comparison is exact and the suffix is already lower-cased, so a plug-in has to
            // list its extensions in lower case and without the dot: "PNG" or ".png" would not
            // match "png". When several plug-ins match, their order is that of the hash, not the
            // order of registration.
            if (plugin->extensions().contains(*suffix, Qt::CaseSensitive))
                list.append(plugin);
        }
        return list;
    }
};

namespace {

QVector<PluginFactory::KindRegistration>& kindTable()
{
    // A local static is built at first use, so the table can be filled from another file's static
    // initialisation without depending on the order in which files are initialised.
    static QVector<PluginFactory::KindRegistration> table;
    return table;
}

// Not owned: install() only stores the address, and the destructor clears it if it still points to
// the dying registry.
PluginFactory* s_installedRegistry = nullptr;

// Nodes make their copies and read their records through the registry.
const bool nodeKindMakerInstalled = [] {
    // Runs during static initialisation, before any registry needs to exist. The lambda asks for
    // current() at each call rather than capturing a registry, so nodes made after install() or an
    // uninstall use the registry that applies then.
    Node::setKindMaker([](const QByteArray& kind, bool init) { return PluginFactory::current()->createNode(kind, init); });
    return true;
}();

} // namespace

void PluginFactory::setKindTable(const QVector<KindRegistration>& table)
{
    // Replaces the whole table. A registry that already exists has run its first stage with the
    // old table, and its init() will read the new one.
    kindTable() = table;
}

PluginFactory::PluginFactory(QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    // The tables must exist by now, since the registration functions write into them through the
    // reference they get. Hooks given to the setters by the application come later than this
    // stage, so only hooks set by the registration functions themselves are present here.
    runKindTable(KindStage::BeforePlugins);
}

void PluginFactory::runKindTable(KindStage stage)
{
    for (KindRegistration registration : qAsConst(kindTable())) {
        // Null entries are skipped. Each function is called for both stages and has to look at the
        // stage to decide what to register, or it would register the same things twice.
        if (registration)
            registration(*this, stage);
    }
}

PluginFactory* PluginFactory::installed()
{
    return s_installedRegistry;
}

void PluginFactory::install(PluginFactory* registry)
{
    s_installedRegistry = registry;
}

PluginFactory* PluginFactory::current()
{
    // The installed registry is checked at each call, so installing one later takes over from the
    // standalone registry. Nothing registered in the standalone one is carried across.
    if (s_installedRegistry)
        return s_installedRegistry;
    // Never destroyed: it holds a menu, which must not outlive the
    // application object that a static destructor would run after.
    static PluginFactory* standalone = new PluginFactory;
    return standalone;
}

PluginFactory::~PluginFactory()
{
    // Uninstalling comes first, so that code reached from the destructors below no longer gets
    // this half-destroyed registry from installed() or current().
    if (s_installedRegistry == this)
        s_installedRegistry = nullptr;
    for (SystemPlugin* plugin : qAsConst(d->systems))
        delete plugin;
    d->systems.clear();
    // The menu is handed back to the hook that belongs to it, which has to happen while the hooks
    // in d are still alive.
    if (d->nodeMenu && d->menus.destroy)
        d->menus.destroy(d->nodeMenu);
    d->nodeMenu = nullptr;
}

void PluginFactory::setHost(std::function<void(const ResourceManager&)> mergeResources)
{
    d->mergeResources = std::move(mergeResources);
}

void PluginFactory::setToolSink(std::function<void(const QByteArray&, ToolFactory)> sink)
{
    d->toolSink = std::move(sink);
}

void PluginFactory::setNodeCommandMaker(std::function<Command*(CommandContainer*, const NodeInformation&)> maker)
{
    d->nodeCommand = std::move(maker);
}

void PluginFactory::setFallbackCommand(std::function<Command*(CommandContainer*, const QByteArray&)> maker)
{
    d->fallbackCommand = std::move(maker);
}

void PluginFactory::setFallbackPanel(std::function<Panel*(const QByteArray&)> maker)
{
    d->fallbackPanel = std::move(maker);
}

void PluginFactory::setFallbackOverlay(std::function<ViewportLayer*(const QByteArray&)> maker)
{
    d->fallbackOverlay = std::move(maker);
}

void PluginFactory::setNodeMenus(NodeMenus menus)
{
    // The old menu has to go through the old destroy hook, so this comes before the hooks are
    // replaced.
    if (d->nodeMenu && d->menus.destroy)
        d->menus.destroy(d->nodeMenu);
    d->menus = std::move(menus);
    // The new menu starts without the node kinds registered so far, because registerPluginNode
    // adds entries only at the moment of registration. Set the hooks before registering kinds that
    // should appear in it.
    d->nodeMenu = d->menus.make ? d->menus.make(QByteArray()) : nullptr;
}

// ---- plug-ins ---------------------------------------------------------------

void PluginFactory::loadPluginsFromFolder(const QDir& folder)
{
    // Sorting by name, ignoring case, gives a repeatable loading order. It matters because a later
    // plug-in that registers the same id replaces the earlier entry.
    const QStringList names =
        folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        const QString path = folder.path() + QLatin1Char('/') + name;
        // The module must carry its folder's name: a folder "blur" under "extensions" is expected
        // to hold "extensions/blur/blur.so" on Linux.
        const QString file = QFileInfo(path + QLatin1Char('/') + pluginFileName(name)).absoluteFilePath();
        QPluginLoader loader(file);
        // Every symbol is bound while loading: bound lazily, a function the
        // framework no longer has would end the process at its first call
        // instead of refusing the plug-in here.
        loader.setLoadHints(loader.loadHints() | QLibrary::ResolveAllSymbolsHint);
        // The loader object is local to the loop, but its destructor does not unload the module,
        // so the instance stays usable after this pass.
        QObject* instance = loader.instance();
        if (!instance) {
            // A folder without a plug-in file (resources only, or the
            // program's own folders when there is no extensions folder) is
            // no refused plug-in.
            if (QFileInfo::exists(file)) {
                qCWarning(lcPlugins).noquote()
                    << QStringLiteral("Plugin in %1 could not be loaded: %2").arg(path, loader.errorString());
                d->refused.append({path, loader.errorString()});
            } else {
                qCDebug(lcPlugins).noquote() << loader.errorString();
            }
            qCDebug(lcPlugins).noquote()
                << QString::fromUtf8(QJsonDocument(loader.metaData()).toJson(QJsonDocument::Compact));
            // One module that fails does not stop the others from loading.
            continue;
        }
        d->registerPlugin(this, instance, path);
    }
}

void PluginFactory::Impl::registerPlugin(PluginFactory* factory, QObject* object, const QString& folder)
{
    if (!object)
        return;
    // A module may load well and still export an object of another type; it is left out without a
    // message.
    IPlugin* plugin = qobject_cast<IPlugin*>(object);
    if (!plugin)
        return;

    PluginContext context;
    context.folderPath = folder;

    const QVersionNumber host = runningVersion();
    const QVersionNumber minimum = plugin->minimumHostVersion();
    // Versions compare segment by segment as numbers, so 2.10 counts as newer than 2.9. An equal
    // version is accepted. The check comes before the resources are merged, so a plug-in that is
    // turned away leaves no texts or settings behind.
    if (minimum > host) {
        qCWarning(lcPlugins).noquote() << QStringLiteral("Plugin ") + plugin->name()
                                    + QStringLiteral("  requires a minimum host version of: ")
                                    + minimum.toString();
        return;
    }

    // The plug-in's texts and settings must be there while it registers.
    ResourceManager resources;
    const struct {
        const char* name;
        Resource::ResourceType type;
    } files[] = {
        {"/menus.json", Resource::MenusJson},
        {"/lang/en.json", Resource::LanguageJson},
        {"/settings.json", Resource::SettingsJson},
        {"/icons/icons.json", Resource::IconsJson},
    };
    // Each file is optional; one that does not exist is skipped, and the merge hook is called even
    // if none was found.
    for (const auto& file : files) {
        const QString path = folder + QLatin1String(file.name);
        if (QFileInfo::exists(path))
            resources.addResource(path, file.type);
    }
    if (mergeResources)
        mergeResources(resources);

    // The plug-in makes its registrations inside this call. It has to take its folder from the
    // context, since setFolderPath follows only after success.
    if (plugin->initialize(context)) {
        plugin->setFolderPath(folder);
        // Appended before the signal, so a directly connected slot already finds the plug-in in
        // plugins() and through pluginWithId().
        plugins.append(plugin);
        emit factory->pluginAdded(plugin);
    } else {
        qCWarning(lcPlugins).noquote() << QStringLiteral("Plugin Failed to initialize: ") + plugin->name()
                                    + QStringLiteral("  version: ") + plugin->version().toString();
    }
}

QList<IPlugin*> PluginFactory::plugins() const
{
    return d->plugins;
}

QList<PluginFactory::RefusedPlugin> PluginFactory::refusedPlugins() const
{
    return d->refused;
}

IPlugin* PluginFactory::pluginWithId(const QByteArray& id) const
{
    const QString text = QString::fromUtf8(id);
    // A linear search in loading order: if two plug-ins report the same id, the first one loaded
    // is returned.
    for (IPlugin* plugin : d->plugins) {
        if (plugin->id() == text)
            return plugin;
    }
    return nullptr;
}

void PluginFactory::init()
{
    // System plug-ins start before the second stage of the kind table, so one registered during
    // that stage is not initialised by this call. A plug-in's init() must not register further
    // system plug-ins, since that would change the hash while it is being walked.
    for (SystemPlugin* plugin : qAsConst(d->systems)) {
        if (plugin)
            plugin->init();
    }
    runKindTable(KindStage::AfterPlugins);
}

// ---- registration -------------------------------------------------------------

void PluginFactory::registerNodeFactory(const QByteArray& id, std::function<Node*()> factory)
{
    // Only the key is given here. The record can be looked up and created by id, but
    // createNodeMenu passes over a record whose own id field is empty.
    d->nodes.insert(id, NodeInformation(std::move(factory)));
}

void PluginFactory::registerPluginNode(const NodeInformation& info)
{
    // Works on a copy, because the caller's record is const and an empty title is filled in below.
    // The title is translated now and stored, so the plug-in's language file has to be merged
    // first, as registerPlugin does.
    NodeInformation record = info;
    if (record.title.isEmpty() && !record.id.isEmpty())
        record.title = titleFor(record.id);
    d->nodes.insert(record.id, record);

    // A kind whose first category is Bolt gets no menu entry, and neither does one without
    // categories; testing for an empty list first keeps first() valid.
    if (!record.categories.isEmpty() && record.categories.first() != NodeInformation::NodeCategoryIds::Bolt
        && d->nodeMenu && d->menus.addEntry)
        d->menus.addEntry(d->nodeMenu, record.id, record.categories);

    if (record.commandFactory) {
        // With a commandId of its own, the command is stored under that id alone. For a node
        // "a.node" with commandId "a.add", createCommand finds "a.add", while "a.node" goes to the
        // fallback unless something else registered it.
        const QByteArray commandId = record.commandId.isEmpty() ? record.id : record.commandId;
        // The lambda holds its own copy of the record, so replacing the node entry later does not
        // affect a command already registered.
        d->commands.insert(commandId, [record](CommandContainer* container) {
            return record.commandFactory(container);
        });
        return;
    }
    // The commands table lives in `d`, so the maker outlives every entry.
    Impl* impl = d.get();
    // The maker is looked up when the command is created, so setNodeCommandMaker may be called
    // after this registration. Without a maker the entry yields null, and createCommand does not
    // go on to its fallback because the id is registered.
    d->commands.insert(record.id, [impl, record](CommandContainer* container) -> Command* {
        return impl->nodeCommand ? impl->nodeCommand(container, record) : nullptr;
    });
}

void PluginFactory::registerPluginTool(const ToolInformation& info)
{
    // The record is kept for getToolInfo whether or not a sink is set. A sink set later is not
    // told about tools registered before it.
    d->tools.insert(info.id, info);
    if (d->toolSink)
        d->toolSink(info.id, info.factory);
}

void PluginFactory::registerPluginTool(const QByteArray& id, ToolFactory factory)
{
    // Passes the factory straight on without a record, so getToolInfo knows this id only if the
    // other overload registered it.
    if (d->toolSink)
        d->toolSink(id, std::move(factory));
}

void PluginFactory::registerPluginCommand(const QByteArray& id, CommandFactory factory)
{
    // Shares its table with the commands of node kinds: an id used by both belongs to whichever
    // was registered last.
    d->commands.insert(id, std::move(factory));
}

void PluginFactory::registerPluginPanel(const QByteArray& id, PanelFactory factory)
{
    d->panels.insert(id, std::move(factory));
}

void PluginFactory::registerPluginOverlay(const QByteArray& id, OverlayFactory factory)
{
    d->overlays.insert(id, std::move(factory));
}

void PluginFactory::registerPluginLibraryItem(const QByteArray& id, LibraryItemFactory factory)
{
    d->libraryItems.insert(id, std::move(factory));
}

void PluginFactory::registerPluginProject(const QByteArray& id, ProjectPluginFactory factory)
{
    d->projects.insert(id, std::move(factory));
}

void PluginFactory::registerPluginDiagram(const QByteArray& id, DiagramFactory factory)
{
    d->diagrams.insert(id, std::move(factory));
}

void PluginFactory::registerPluginProcessRaster(const QByteArray& id, ProcessRasterFactory factory)
{
    d->processes.insert(id, std::move(factory));
}

void PluginFactory::registerPluginSystem(const QByteArray& id, SystemPlugin* plugin)
{
    if (!plugin)
        return;
    SystemPlugin* previous = d->systems.value(id, nullptr);
    // The new pointer is stored before the old object is deleted, so a lookup made during that
    // deletion does not find a dying plug-in. Registering the same object again under its id
    // changes nothing. An object may stand under one id only, because the destructor deletes once
    // for each entry.
    d->systems.insert(id, plugin);
    // The registry owns what it holds; a replaced object has no other owner.
    if (previous && previous != plugin)
        delete previous;
}

void PluginFactory::registerPluginIO(const QByteArray& id, IOPlugin* plugin)
{
    // The id serves only for replacing an entry; files are matched by the plug-in's features and
    // extensions.
    if (plugin)
        d->io.insert(id, plugin);
}

void PluginFactory::registerPluginIO(IOPlugin* plugin)
{
    if (plugin)
        registerPluginIO(plugin->id(), plugin);
}

void PluginFactory::registerPluginParameterMenu(MenuPluginFactory factory)
{
    d->parameterMenus.append(std::move(factory));
}

void PluginFactory::registerLibraryEditHandler(LibraryEditHandler handler)
{
    d->editHandlers.append(std::move(handler));
}

// ---- creation and lookup ------------------------------------------------------

Node* PluginFactory::createNode(const QByteArray& id, bool init)
{
    auto it = d->nodes.constFind(id);
    if (it != d->nodes.constEnd()) {
        // A known id without a usable factory gives null without the warning below, which is meant
        // for unknown ids.
        if (!it->factory)
            return nullptr;
        Node* node = it->factory();
        if (!node)
            return nullptr;
        // The name comes from the id and not from the record's title, and it is set before init()
        // so that initialisation already sees it.
        node->setName(titleFor(id));
        if (init)
            node->init();
        return node;
    }
    // A retired kind whose successor builds the same node; the successor
    // is always initialised so its parameters exist before a record of
    // the old kind is read into it.
    if (id == "krel.plugin.node.point_constant") {
        const QByteArray successor = QByteArrayLiteral("krel.plugin.node.numbers_to_point");
        if (d->nodes.contains(successor))
            return createNode(successor, true);
    }
    qCWarning(lcPlugins).noquote() << QStringLiteral("Could not find node: ") + QString::fromLatin1(id);
    return nullptr;
}

Command* PluginFactory::createCommand(CommandContainer* container, const QByteArray& id)
{
    auto it = d->commands.constFind(id);
    // An entry with an empty function counts as not registered and goes to the fallback. A factory
    // that returns null is final: the null is passed on and the fallback is not tried. Panels and
    // viewport layers follow the same rule.
    if (it != d->commands.constEnd() && *it)
        return (*it)(container);
    return d->fallbackCommand ? d->fallbackCommand(container, id) : nullptr;
}

Panel* PluginFactory::createPanel(const QByteArray& id)
{
    auto it = d->panels.constFind(id);
    if (it != d->panels.constEnd() && *it)
        return (*it)();
    return d->fallbackPanel ? d->fallbackPanel(id) : nullptr;
}

ViewportLayer* PluginFactory::createViewportLayer(const QByteArray& id)
{
    auto it = d->overlays.constFind(id);
    if (it != d->overlays.constEnd() && *it)
        return (*it)();
    return d->fallbackOverlay ? d->fallbackOverlay(id) : nullptr;
}

LibraryItem* PluginFactory::createLibraryItem(const QByteArray& id)
{
    auto it = d->libraryItems.constFind(id);
    // There is no fallback and no warning here, so null covers both an unknown id and an empty
    // factory.
    return it != d->libraryItems.constEnd() && *it ? (*it)() : nullptr;
}

ProjectPlugin* PluginFactory::createProjectPlugin(const QByteArray& id)
{
    auto it = d->projects.constFind(id);
    if (it != d->projects.constEnd() && *it)
        return (*it)();
    qCWarning(lcPlugins).noquote() << QStringLiteral("Could not find project plugin: ") + QString::fromLatin1(id);
    return nullptr;
}

ProcessRasterPlugin* PluginFactory::createProcessRasterPlugin(const QByteArray& id)
{
    auto it = d->processes.constFind(id);
    if (it != d->processes.constEnd() && *it)
        return (*it)();
    qCWarning(lcPlugins).noquote() << QStringLiteral("Could not find process plugin: ") + QString::fromLatin1(id);
    return nullptr;
}

AbstractDiagram* PluginFactory::createDiagram(const QByteArray& id) const
{
    // An id that is registered is final, even if its factory is empty. An empty or unknown id
    // falls through to a default diagram.
    if (!id.isEmpty()) {
        auto it = d->diagrams.constFind(id);
        if (it != d->diagrams.constEnd())
            return *it ? (*it)() : nullptr;
    }
    if (d->diagrams.isEmpty())
        return nullptr;
    // The hash is known to hold an entry here, so constBegin() can be read. Which diagram comes
    // first is unspecified once several are registered.
    const DiagramFactory& first = d->diagrams.constBegin().value();
    return first ? first() : nullptr;
}

CreateNodeMenu* PluginFactory::createNodeMenu(int mask, const QByteArray& category)
{
    if (!d->menus.make)
        return nullptr;
    // The category goes only to the hook that makes the menu; the nodes are chosen by the mask
    // alone. The result is separate from nodeMenu() and belongs to the caller.
    CreateNodeMenu* menu = d->menus.make(category);
    for (const NodeInformation& info : qAsConst(d->nodes)) {
        // One shared bit is enough: attributes 6 match mask 2 or 3 but not mask 1, and mask 0
        // leaves the menu without nodes.
        if ((info.attributes & mask) && !info.id.isEmpty() && d->menus.addNode)
            d->menus.addNode(menu, info);
    }
    return menu;
}

CreateNodeMenu* PluginFactory::nodeMenu()
{
    return d->nodeMenu;
}

NodeInformation PluginFactory::infoForNode(const QByteArray& id) const
{
    // An unknown id gives a default-constructed record rather than an error. The result is a copy,
    // so changing it does not touch the registry.
    return d->nodes.value(id);
}

NodeInformation PluginFactory::getNodeInfo(const QByteArray& id) const
{
    return d->nodes.value(id);
}

ToolInformation PluginFactory::getToolInfo(const QByteArray& id) const
{
    return d->tools.value(id);
}

QList<NodeInformation> PluginFactory::nodesWithAttributes(int mask) const
{
    QList<NodeInformation> list;
    for (const NodeInformation& info : qAsConst(d->nodes)) {
        if (info.attributes & mask)
            list.append(info);
    }
    return list;
}

QList<NodeInformation> PluginFactory::nodesWithCategory(const QByteArray& category) const
{
    QList<NodeInformation> list;
    for (const NodeInformation& info : qAsConst(d->nodes)) {
        // The category may stand at any position in the list, unlike the Bolt test in
        // registerPluginNode, which looks at the first one only.
        if (info.categories.contains(category))
            list.append(info);
    }
    return list;
}

QVector<NodeInformation> PluginFactory::searchNodes(const QString& text) const
{
    QVector<NodeInformation> list;
    // Texts shorter than two characters give no result, which keeps an empty search from matching
    // every title.
    if (text.size() < 2)
        return list;
    for (const NodeInformation& info : qAsConst(d->nodes)) {
        if (info.title.contains(text, Qt::CaseInsensitive))
            list.append(info);
    }
    return list;
}

QVector<QByteArray> PluginFactory::searchCommands(const QString& text) const
{
    QVector<QByteArray> list;
    if (text.size() < 2)
        return list;
    for (auto it = d->commands.constBegin(); it != d->commands.constEnd(); ++it) {
        // Command titles are translated anew at each search, while searchNodes uses the titles
        // stored at registration. Ids that only the fallback maker understands are not in this
        // table and are not found.
        if (titleFor(it.key()).contains(text, Qt::CaseInsensitive))
            list.append(it.key());
    }
    return list;
}

QList<QByteArray> PluginFactory::layerIds() const
{
    return d->overlays.keys();
}

QVector<QByteArray> PluginFactory::processRasterPluginIds() const
{
    QVector<QByteArray> ids;
    for (auto it = d->processes.constBegin(); it != d->processes.constEnd(); ++it)
        ids.append(it.key());
    return ids;
}

SystemPlugin* PluginFactory::systemPlugin(const QByteArray& id) const
{
    // The pointer stays the registry's and is valid until the id is registered with another
    // plug-in or the registry is destroyed.
    return d->systems.value(id, nullptr);
}

QList<PluginFactory::MenuPluginFactory> PluginFactory::parameterMenuPlugins() const
{
    return d->parameterMenus;
}

QList<PluginFactory::LibraryEditHandler> PluginFactory::libraryEditHandlers() const
{
    return d->editHandlers;
}

// ---- file I/O by extension ----------------------------------------------------

QVector<IOPlugin*> PluginFactory::rasterOutputPlugins() const
{
    return d->ioPlugins(IOPlugin::RasterFeature, IOPlugin::Output);
}

QVector<IOPlugin*> PluginFactory::graphicOutputPlugins() const
{
    return d->ioPlugins(IOPlugin::GraphicFeature, IOPlugin::Output);
}

QStringList PluginFactory::rasterInputExtensions() const
{
    return d->extensions(IOPlugin::RasterFeature, IOPlugin::Input);
}

QStringList PluginFactory::rasterOutputExtensions() const
{
    return d->extensions(IOPlugin::RasterFeature, IOPlugin::Output);
}

QStringList PluginFactory::graphicInputExtensions() const
{
    return d->extensions(IOPlugin::GraphicFeature, IOPlugin::Input);
}

QStringList PluginFactory::graphicOutputExtensions() const
{
    return d->extensions(IOPlugin::GraphicFeature, IOPlugin::Output);
}

QStringList PluginFactory::libraryInputExtensions() const
{
    return d->extensions(IOPlugin::LibraryFeature, IOPlugin::Input);
}

QStringList PluginFactory::libraryOutputExtensions() const
{
    return d->extensions(IOPlugin::LibraryFeature, IOPlugin::Output);
}

namespace {

IOResult unhandled(bool loading, const QString& suffix)
{
    // The first member tells success or failure and the second carries the text. An empty suffix
    // leaves the message ending after the colon.
    return {false, (loading ? QStringLiteral("No plugin to handle loading with extension: ")
                            : QStringLiteral("No plugin to handle saving with extension: "))
                       + suffix};
}

} // namespace

IOResult PluginFactory::loadRasterFromFile(QFile* file, Raster** raster) const
{
    QString suffix;
    const QVector<IOPlugin*> list = d->handlers(file, IOPlugin::RasterFeature, IOPlugin::Input, &suffix);
    // The first plug-in that handles the suffix does the work, whatever
    // its answer.
    for (IOPlugin* plugin : list) {
        // The feature bit is only what the plug-in reports; the cast checks that it really has the
        // raster interface. One that does not is passed over in favour of the next match. The
        // three functions below use the same check for their own interface.
        if (auto* handler = dynamic_cast<RasterIOPlugin*>(plugin))
            return handler->loadRasterFromFile(file, raster);
    }
    return unhandled(true, suffix);
}

IOResult PluginFactory::saveRasterToFile(QFile* file, Raster* raster) const
{
    QString suffix;
    const QVector<IOPlugin*> list = d->handlers(file, IOPlugin::RasterFeature, IOPlugin::Output, &suffix);
    // The first plug-in that handles the suffix does the work, whatever
    // its answer.
    for (IOPlugin* plugin : list) {
        if (auto* handler = dynamic_cast<RasterIOPlugin*>(plugin))
            return handler->saveRasterToFile(file, raster);
    }
    return unhandled(false, suffix);
}

IOResult PluginFactory::loadGraphicFromFile(QFile* file, GraphicScene** scene) const
{
    QString suffix;
    const QVector<IOPlugin*> list = d->handlers(file, IOPlugin::GraphicFeature, IOPlugin::Input, &suffix);
    // The first plug-in that handles the suffix does the work, whatever
    // its answer.
    for (IOPlugin* plugin : list) {
        if (auto* handler = dynamic_cast<GraphicIOPlugin*>(plugin))
            return handler->loadGraphicFromFile(file, scene);
    }
    return unhandled(true, suffix);
}

IOResult PluginFactory::saveGraphicToFile(QFile* file, GraphicScene* scene) const
{
    QString suffix;
    const QVector<IOPlugin*> list = d->handlers(file, IOPlugin::GraphicFeature, IOPlugin::Output, &suffix);
    // The first plug-in that handles the suffix does the work, whatever
    // its answer.
    for (IOPlugin* plugin : list) {
        if (auto* handler = dynamic_cast<GraphicIOPlugin*>(plugin))
            return handler->saveGraphicToFile(file, scene);
    }
    return unhandled(false, suffix);
}

IOResult PluginFactory::loadItemFromFile(QFile* file, LibraryItem** item) const
{
    QString suffix;
    const QVector<IOPlugin*> list = d->handlers(file, IOPlugin::LibraryFeature, IOPlugin::Input, &suffix);
    // Unlike rasters and graphics, library items are offered to each matching plug-in until one
    // succeeds, so several plug-ins can share a suffix for different contents. Each gets the same
    // file object and result pointer, in whatever state the previous attempt left them.
    for (IOPlugin* plugin : list) {
        auto* handler = dynamic_cast<LibraryIOPlugin*>(plugin);
        if (!handler)
            continue;
        const IOResult result = handler->loadItemFromFile(file, item);
        if (result.first)
            return result;
    }
    // Also reached when plug-ins matched but all of them failed; the caller then gets this general
    // message and not their own reasons.
    return unhandled(true, suffix);
}

IOResult PluginFactory::saveItemToFile(QFile* file, LibraryItem* item) const
{
    QString suffix;
    const QVector<IOPlugin*> list = d->handlers(file, IOPlugin::LibraryFeature, IOPlugin::Output, &suffix);
    for (IOPlugin* plugin : list) {
        auto* handler = dynamic_cast<LibraryIOPlugin*>(plugin);
        if (!handler)
            continue;
        // Saving follows the same rule as loading: a failed attempt passes the same file object on
        // to the next plug-in, and the first success ends the search.
        const IOResult result = handler->saveItemToFile(file, item);
        if (result.first)
            return result;
    }
    return unhandled(false, suffix);
}

} // namespace krel
