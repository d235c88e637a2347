#include "studio/plugins/plugin_factory.h"

#include "studio/core/core.h"
#include "studio/plugins/io_plugin.h"
#include "studio/plugins/iplugin.h"
#include "studio/core/krel_core.h"
#include "studio/plugins/project_plugin.h"
#include "studio/plugins/system_plugin.h"
#include "studio/plugins/value_types.h"
#include "studio/commands/append_node_command.h"
#include "studio/commands/attach_bolt_command.h"
#include "studio/commands/default_command.h"
#include "studio/document/folder_item.h"
#include "studio/document/layer.h"
#include "studio/document/raster_scene.h"
#include "studio/document/value_items.h"
#include "studio/core/resource_manager.h"
#include "studio/nodes/material_node.h"
#include "studio/graph/node.h"
#include "studio/gui/create_node_menu.h"
#include "studio/gui/default_panel.h"
#include "studio/nodes/builtin_nodes.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameter_views/parameter_layout_state_saver.h"
#include "studio/tools/tool_manager.h"
#include "studio/viewport/viewport_layer.h"
#include "studio/viewport/viewport_state_saver.h"
#include "studio/widgets/palette_item.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QPluginLoader>

namespace krel {

namespace {

QString idText(const QByteArray& id)
{
    return QString::fromLatin1(id);
}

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
    QList<MenuPluginFactory> parameterMenus;
    QList<LibraryEditHandler> editHandlers;
    CreateNodeMenu* nodeMenu = nullptr;
    QList<IPlugin*> plugins;

    void registerPlugin(PluginFactory* factory, QObject* object, const QString& folder);

    // The plug-ins of one kind and direction, in table order.
    QVector<IOPlugin*> ioPlugins(int kind, int direction) const
    {
        QVector<IOPlugin*> list;
        for (IOPlugin* plugin : io) {
            const int features = plugin ? plugin->features() : 0;
            if ((features & kind) && (features & direction))
                list.append(plugin);
        }
        return list;
    }

    QStringList extensions(int kind, int direction) const
    {
        QStringList list;
        for (IOPlugin* plugin : ioPlugins(kind, direction))
            list += plugin->extensions();
        return list;
    }

    // The plug-ins that handle the file's lower-cased suffix.
    QVector<IOPlugin*> handlers(const QFile* file, int kind, int direction, QString* suffix) const
    {
        *suffix = file ? QFileInfo(file->fileName()).suffix().toLower() : QString();
        QVector<IOPlugin*> list;
        for (IOPlugin* plugin : ioPlugins(kind, direction)) {
            if (plugin->extensions().contains(*suffix, Qt::CaseSensitive))
                list.append(plugin);
        }
        return list;
    }
};

PluginFactory::PluginFactory(QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->nodeMenu = new CreateNodeMenu(QString(), QByteArray());
    registerBuiltInKinds();
}

// The kinds that exist before any plug-in loads: scenes, layers and the
// mask generator (records with only a factory: no title, menu entry or
// command), the value meta-types and the library item kinds.
void PluginFactory::registerBuiltInKinds()
{
    d->nodes.insert(RasterScene::TypeName, NodeInformation([] { return new RasterScene(); }));
    d->nodes.insert(GraphicScene::TypeName, NodeInformation([] { return new GraphicScene(); }));
    d->nodes.insert(Layer::TypeName, NodeInformation([] {
        return new Layer(Layer::TypeName, Node::LayerAttribute | Node::ReducedQuality);
    }));
    d->nodes.insert(RasterMaskGeneratorNode::IdType, NodeInformation([] {
        return new RasterMaskGeneratorNode(RasterMaskGeneratorNode::IdType, 0);
    }));
    registerValueTypes();
    registerPluginLibraryItem(FolderItem::TypeId, [] { return new FolderItem(); });
    registerPluginLibraryItem(ExternalRasterItem::TypeId, [] { return new ExternalRasterItem(); });
    registerPluginLibraryItem(InternalRasterItem::TypeId, [] { return new InternalRasterItem(); });
    registerPluginLibraryItem(InternalGraphicItem::TypeId, [] { return new InternalGraphicItem(); });
    registerPluginLibraryItem(PaletteItem::TypeId, [] { return new PaletteItem(); });
    registerPluginLibraryItem(NodeLibraryItem::TypeId, [] { return new NodeLibraryItem(NodeLibraryItem::TypeId); });
    registerPluginLibraryItem(MaterialItem::TypeId, [] { return new MaterialItem(); });
    registerPluginLibraryItem(ColorItem::TypeId, [] { return new ColorItem(); });
    registerPluginLibraryItem(GradientItem::TypeId, [] { return new GradientItem(); });
    registerPluginLibraryItem(PatternItem::TypeId, [] { return new PatternItem(); });
}

namespace {

template <class Kind>
NodeInformation builtInKind(const QVector<QByteArray>& categories, qint32 input, qint32 output, qint32 attributes)
{
    NodeInformation info([] { return new Kind(); });
    info.id = Kind::IdType;
    info.categories = categories;
    info.inputType = input;
    info.outputType = output;
    info.attributes = attributes;
    return info;
}

} // namespace

// Registered after the plug-ins loaded, so a built-in kind replaces a
// plug-in kind that used one of these ids.
void PluginFactory::registerBuiltInNodes()
{
    using C = NodeInformation::NodeCategoryIds;
    registerPluginNode(builtInKind<VirudiToRasterNode>({C::Virudi, C::Modifier}, 2, 1, 1));
    registerPluginNode(builtInKind<TransformPointsNode>({C::Virudi, C::Deformer}, 2, 2, 1));
    registerPluginNode(builtInKind<StaticRasterNode>({}, 0, 1, 0));
    registerPluginNode(builtInKind<StaticVirudiNode>({}, 0, 2, 0));
    registerPluginNode(builtInKind<EmptyRasterNode>({C::Raster, C::Generator}, 0, 1, 1));
    registerPluginNode(builtInKind<EmptyVirudiNode>({C::Virudi, C::Generator}, 0, 2, 1));
    registerPluginNode(builtInKind<SetMaterialNode>({C::Virudi, C::Variable}, 2, 2, 1));
    registerPluginNode(builtInKind<InstanceNode>({C::General}, 26, 26, 1));
    registerPluginNode(builtInKind<GraphInputsNode>({C::General}, 26, 0, 1));
    registerPluginNode(builtInKind<GraphOutputsNode>({C::General}, 0, 26, 1));
    registerPluginNode(builtInKind<MaterialNode>({C::Parameter}, 0, 0, 1));
}

PluginFactory* PluginFactory::current()
{
    if (KrelCore* app = KrelCore::instance())
        if (PluginFactory* registry = app->plugins())
            return registry;
    // Never destroyed: it holds a menu, which must not outlive the
    // application object that a static destructor would run after.
    static PluginFactory* standalone = new PluginFactory;
    return standalone;
}

PluginFactory::~PluginFactory()
{
    for (SystemPlugin* plugin : qAsConst(d->systems))
        delete plugin;
    d->systems.clear();
    delete d->nodeMenu;
    d->nodeMenu = nullptr;
}

// ---- plug-ins ---------------------------------------------------------------

void PluginFactory::loadPluginsFromFolder(const QDir& folder)
{
    const QStringList names =
        folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        const QString path = folder.path() + QLatin1Char('/') + name;
        const QString file = QFileInfo(path + QLatin1Char('/') + pluginFileName(name)).absoluteFilePath();
        QPluginLoader loader(file);
        QObject* instance = loader.instance();
        if (!instance) {
            qDebug().noquote() << loader.errorString();
            qDebug().noquote()
                << QString::fromUtf8(QJsonDocument(loader.metaData()).toJson(QJsonDocument::Compact));
            continue;
        }
        d->registerPlugin(this, instance, path);
    }
}

void PluginFactory::Impl::registerPlugin(PluginFactory* factory, QObject* object, const QString& folder)
{
    if (!object)
        return;
    IPlugin* plugin = qobject_cast<IPlugin*>(object);
    if (!plugin)
        return;

    KrelCore* core = KrelCore::instance();
    PluginContext context;
    context.application = core;
    context.folderPath = folder;

    const QVersionNumber host = core ? core->version() : QVersionNumber();
    const QVersionNumber minimum = plugin->minimumHostVersion();
    if (minimum > host) {
        qWarning().noquote() << QStringLiteral("Plugin ") + plugin->name()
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
    for (const auto& file : files) {
        const QString path = folder + QLatin1String(file.name);
        if (QFileInfo::exists(path))
            resources.addResource(path, file.type);
    }
    if (core)
        core->resources()->mergeResources(resources);

    if (plugin->initialize(context)) {
        plugin->setFolderPath(folder);
        plugins.append(plugin);
        emit factory->pluginAdded(plugin);
    } else {
        qWarning().noquote() << QStringLiteral("Plugin Failed to initialize: ") + plugin->name()
                                    + QStringLiteral("  version: ") + plugin->version().toString();
    }
}

QList<IPlugin*> PluginFactory::plugins() const
{
    return d->plugins;
}

IPlugin* PluginFactory::pluginWithId(const QByteArray& id) const
{
    const QString text = QString::fromUtf8(id);
    for (IPlugin* plugin : d->plugins) {
        if (plugin->id() == text)
            return plugin;
    }
    return nullptr;
}

void PluginFactory::init()
{
    for (SystemPlugin* plugin : qAsConst(d->systems)) {
        if (plugin)
            plugin->init();
    }
    registerBuiltInNodes();
    registerPluginProject(ViewportStateSaver::PluginId, [] { return new ViewportStateSaver(); });
    registerPluginProject(ParameterLayoutStateSaver::PluginId,
                          [] { return new ParameterLayoutStateSaver(); });
}

// ---- registration -------------------------------------------------------------

void PluginFactory::registerPluginNode(const NodeInformation& info)
{
    NodeInformation record = info;
    if (record.title.isEmpty() && !record.id.isEmpty())
        record.title = titleFor(record.id);
    d->nodes.insert(record.id, record);

    if (!record.categories.isEmpty() && record.categories.first() != NodeInformation::NodeCategoryIds::Bolt)
        d->nodeMenu->addNode(record.id, record.categories);

    if (record.commandFactory) {
        const QByteArray commandId = record.commandId.isEmpty() ? record.id : record.commandId;
        d->commands.insert(commandId, [record](CommandContainer* container) {
            return record.commandFactory(container);
        });
        return;
    }
    switch (record.inputType) {
    case 1:
        d->commands.insert(record.id, [record](CommandContainer* container) -> Command* {
            return new AppendNodeCommand(container, record.id, record.id,
                                         Command::RasterOrVirudiSelection, 0);
        });
        break;
    case 2:
        d->commands.insert(record.id, [record](CommandContainer* container) -> Command* {
            return new AppendNodeCommand(
                container, record.id, record.id,
                record.components != 0 ? Command::ComponentSelection : Command::VirudiSelection,
                record.components);
        });
        break;
    case 24:
        d->commands.insert(record.id, [record](CommandContainer* container) -> Command* {
            return new AttachBoltCommand(container, record.id, record.id);
        });
        break;
    default:
        d->commands.insert(record.id, [record](CommandContainer* container) -> Command* {
            return new AppendNodeCommand(container, record.id, record.id, Command::GraphActive, 0);
        });
        break;
    }
}

void PluginFactory::registerPluginTool(const ToolInformation& info)
{
    d->tools.insert(info.id, info);
    if (KrelCore* core = KrelCore::instance())
        core->tools()->registerPluginTool(info.id, info.factory, ToolManager::AlwaysEnabled, {});
}

void PluginFactory::registerPluginTool(const QByteArray& id, ToolFactory factory)
{
    if (KrelCore* core = KrelCore::instance())
        core->tools()->registerPluginTool(id, std::move(factory), ToolManager::AlwaysEnabled, {});
}

void PluginFactory::registerPluginCommand(const QByteArray& id, CommandFactory factory)
{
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
    SystemPlugin* previous = d->systems.value(id, nullptr);
    d->systems.insert(id, plugin);
    // The registry owns what it holds; a replaced object has no other owner.
    if (previous && previous != plugin)
        delete previous;
}

void PluginFactory::registerPluginIO(const QByteArray& id, IOPlugin* plugin)
{
    d->io.insert(id, plugin);
}

void PluginFactory::registerPluginIO(IOPlugin* plugin)
{
    if (plugin)
        d->io.insert(plugin->id(), plugin);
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
        if (!it->factory)
            return nullptr;
        Node* node = it->factory();
        if (!node)
            return nullptr;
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
    qWarning().noquote() << QStringLiteral("Could not find node: ") + idText(id);
    return nullptr;
}

Command* PluginFactory::createCommand(CommandContainer* container, const QByteArray& id)
{
    auto it = d->commands.constFind(id);
    if (it != d->commands.constEnd() && *it)
        return (*it)(container);
    return new DefaultCommand(container, id);
}

Panel* PluginFactory::createPanel(const QByteArray& id)
{
    auto it = d->panels.constFind(id);
    if (it != d->panels.constEnd() && *it)
        return (*it)();
    return new DefaultPanel(id);
}

ViewportLayer* PluginFactory::createViewportLayer(const QByteArray& id)
{
    auto it = d->overlays.constFind(id);
    if (it != d->overlays.constEnd() && *it)
        return (*it)();
    return new ViewportLayer(id, nullptr);
}

LibraryItem* PluginFactory::createLibraryItem(const QByteArray& id)
{
    auto it = d->libraryItems.constFind(id);
    return it != d->libraryItems.constEnd() && *it ? (*it)() : nullptr;
}

ProjectPlugin* PluginFactory::createProjectPlugin(const QByteArray& id)
{
    auto it = d->projects.constFind(id);
    if (it != d->projects.constEnd() && *it)
        return (*it)();
    qWarning().noquote() << QStringLiteral("Could not find project plugin: ") + idText(id);
    return nullptr;
}

ProcessRasterPlugin* PluginFactory::createProcessRasterPlugin(const QByteArray& id)
{
    auto it = d->processes.constFind(id);
    if (it != d->processes.constEnd() && *it)
        return (*it)();
    qWarning().noquote() << QStringLiteral("Could not find process plugin: ") + idText(id);
    return nullptr;
}

AbstractDiagram* PluginFactory::createDiagram(const QByteArray& id) const
{
    if (!id.isEmpty()) {
        auto it = d->diagrams.constFind(id);
        if (it != d->diagrams.constEnd())
            return *it ? (*it)() : nullptr;
    }
    if (d->diagrams.isEmpty())
        return nullptr;
    const DiagramFactory& first = d->diagrams.constBegin().value();
    return first ? first() : nullptr;
}

CreateNodeMenu* PluginFactory::createNodeMenu(int mask, const QByteArray& category)
{
    auto* menu = new CreateNodeMenu(QString(), category);
    for (const NodeInformation& info : qAsConst(d->nodes)) {
        if ((info.attributes & mask) && !info.id.isEmpty())
            menu->addNode(info);
    }
    return menu;
}

CreateNodeMenu* PluginFactory::nodeMenu()
{
    return d->nodeMenu;
}

NodeInformation PluginFactory::infoForNode(const QByteArray& id) const
{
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
        if (info.categories.contains(category))
            list.append(info);
    }
    return list;
}

QVector<NodeInformation> PluginFactory::searchNodes(const QString& text) const
{
    QVector<NodeInformation> list;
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
    for (IOPlugin* plugin : list) {
        auto* handler = dynamic_cast<LibraryIOPlugin*>(plugin);
        if (!handler)
            continue;
        const IOResult result = handler->loadItemFromFile(file, item);
        if (result.first)
            return result;
    }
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
        const IOResult result = handler->saveItemToFile(file, item);
        if (result.first)
            return result;
    }
    return unhandled(false, suffix);
}

} // namespace krel
