#pragma once
// The plug-in registry: the one place through which the rest of the
// application makes objects by id (node kinds, tools, commands, panels,
// overlays, library items, project plug-ins, diagrams, raster processes),
// keeps system and file I/O plug-ins, and loads the plug-ins themselves.
//
// The registry knows kinds only through their factory signatures. Each
// folder of the framework registers its own built-in kinds through one
// registration function; the kind table (installed by the framework's top,
// see studio/core/built_in_kinds.cpp) gives their order, which the
// registry keeps at construction and again after the plug-ins loaded.
// What only a higher floor can make (commands for node kinds, the node
// menus, the fallback panel, command and overlay) comes through the makers
// those folders set from their registration functions.
//
// Keyed tables are hashes: registering an id again replaces the earlier
// entry, and listings come in the hash's own order. Every factory call
// hands a new object to the caller. Filled on the GUI thread during
// start-up and only read afterwards; there is no locking.

#include "studio/plugins/io_result.h"
#include "studio/plugins/kind_stage.h"
#include "studio/plugins/node_information.h"
#include "studio/plugins/tool_information.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QFile;

namespace krel {

class AbstractDiagram;
class ResourceManager;
class Command;
class CommandContainer;
class CreateNodeMenu;
class Graphic;
class GraphicScene;
class IOPlugin;
class IPlugin;
class LibraryItem;
class MenuPlugin;
class Node;
class Panel;
class ProcessRasterPlugin;
class ProjectPlugin;
class Raster;
class SystemPlugin;
class Tool;
class ViewportLayer;

class PluginFactory : public QObject
{
    Q_OBJECT
public:
    using CommandFactory = std::function<Command*(CommandContainer*)>;
    using PanelFactory = std::function<Panel*()>;
    using OverlayFactory = std::function<ViewportLayer*()>;
    using LibraryItemFactory = std::function<LibraryItem*()>;
    using ProjectPluginFactory = std::function<ProjectPlugin*()>;
    using DiagramFactory = std::function<AbstractDiagram*()>;
    using ProcessRasterFactory = std::function<ProcessRasterPlugin*()>;
    using ToolFactory = std::function<Tool*()>;
    // Called with the node cache of a parameter view (may be null) and the
    // parameter.
    using MenuPluginFactory = std::function<MenuPlugin*(void*, void*)>;
    using LibraryEditHandler = std::function<bool(LibraryItem*)>;
    using KindRegistration = void (*)(PluginFactory&, KindStage);

    // The folders' registration functions in the order they run; set once
    // by the framework's top before any registry is made.
    static void setKindTable(const QVector<KindRegistration>& table);

    // Runs the kind table's registrations of the stage before plug-ins.
    explicit PluginFactory(QObject* parent = nullptr);
    // Uninstalls itself if installed; deletes the system plug-ins and the
    // node menu it owns.
    ~PluginFactory() override;

    // The installed (application's) registry, or null. The registry stays
    // the installer's.
    static PluginFactory* installed();
    // Null uninstalls.
    static void install(PluginFactory* registry);
    // The installed registry; without one (tools, tests) a process-wide
    // registry that holds what was registered in it. Record readers make
    // their nodes through it. Never owned by the caller.
    static PluginFactory* current();

    // ---- what the application and the higher floors set --------------------
    // Where the plug-ins' resource files go while they register.
    void setHost(std::function<void(const ResourceManager&)> mergeResources);
    // Where tools registered through the registry go (the application's
    // tool manager); without it tools are only recorded.
    void setToolSink(std::function<void(const QByteArray&, ToolFactory)> sink);
    // The command of a node kind without a command factory of its own; the
    // caller of createCommand owns what it returns.
    void setNodeCommandMaker(std::function<Command*(CommandContainer*, const NodeInformation&)> maker);
    // What createCommand, createPanel and createViewportLayer make for an id
    // nothing registered; the caller owns what they return.
    void setFallbackCommand(std::function<Command*(CommandContainer*, const QByteArray&)> maker);
    void setFallbackPanel(std::function<Panel*(const QByteArray&)> maker);
    void setFallbackOverlay(std::function<ViewportLayer*(const QByteArray&)> maker);
    // How menus of node kinds are made, filled and destroyed. Setting them
    // makes the registry's own menu (kept, and destroyed, by the registry).
    struct NodeMenus
    {
        std::function<CreateNodeMenu*(const QByteArray& category)> make;
        std::function<void(CreateNodeMenu*, const QByteArray& id, const QVector<QByteArray>& categories)>
            addEntry;
        std::function<void(CreateNodeMenu*, const NodeInformation&)> addNode;
        std::function<void(CreateNodeMenu*)> destroy;
    };
    void setNodeMenus(NodeMenus menus);

    // ---- plug-ins ----------------------------------------------------------
    void loadPluginsFromFolder(const QDir& folder);
    QList<IPlugin*> plugins() const;
    // A plug-in file that the loader could not take (cut short, built for
    // another machine, missing a symbol, not a plug-in): its folder and the
    // loader's reason, in loading order.
    struct RefusedPlugin {
        QString folder;
        QString reason;
    };
    QList<RefusedPlugin> refusedPlugins() const;
    IPlugin* pluginWithId(const QByteArray& id) const;
    // Initialises the system plug-ins and registers the framework's own
    // node kinds, after the plug-ins were loaded.
    void init();

    // ---- registration ------------------------------------------------------
    // A node kind with only a factory: no title, menu entry or command.
    void registerNodeFactory(const QByteArray& id, std::function<Node*()> factory);
    void registerPluginNode(const NodeInformation& info);
    void registerPluginTool(const ToolInformation& info);
    void registerPluginTool(const QByteArray& id, ToolFactory factory);
    void registerPluginCommand(const QByteArray& id, CommandFactory factory);
    void registerPluginPanel(const QByteArray& id, PanelFactory factory);
    void registerPluginOverlay(const QByteArray& id, OverlayFactory factory);
    void registerPluginLibraryItem(const QByteArray& id, LibraryItemFactory factory);
    void registerPluginProject(const QByteArray& id, ProjectPluginFactory factory);
    void registerPluginDiagram(const QByteArray& id, DiagramFactory factory);
    void registerPluginProcessRaster(const QByteArray& id, ProcessRasterFactory factory);
    // System and I/O plug-ins follow one rule for ids and nulls: a null
    // plug-in is ignored, and registering an id again replaces the earlier
    // entry. They differ in who owns them:
    // - system plug-ins are services the plug-in hands over: the registry
    //   owns them, deletes a replaced one and the rest when it goes;
    // - I/O plug-ins are also parameter models the plug-in keeps showing
    //   and owns: the registry only refers to them, and the plug-in keeps
    //   them alive as long as the registry.
    void registerPluginSystem(const QByteArray& id, SystemPlugin* plugin);
    void registerPluginIO(const QByteArray& id, IOPlugin* plugin);
    // Under the plug-in's own id.
    void registerPluginIO(IOPlugin* plugin);
    void registerPluginParameterMenu(MenuPluginFactory factory);
    void registerLibraryEditHandler(LibraryEditHandler handler);

    // ---- creation and lookup -----------------------------------------------
    // Every create function hands a new object to the caller, who owns it
    // (null when nothing can be made). nodeMenu() is the registry's own.
    Node* createNode(const QByteArray& id, bool init);
    Command* createCommand(CommandContainer* container, const QByteArray& id);
    Panel* createPanel(const QByteArray& id);
    ViewportLayer* createViewportLayer(const QByteArray& id);
    LibraryItem* createLibraryItem(const QByteArray& id);
    ProjectPlugin* createProjectPlugin(const QByteArray& id);
    ProcessRasterPlugin* createProcessRasterPlugin(const QByteArray& id);
    AbstractDiagram* createDiagram(const QByteArray& id) const;
    CreateNodeMenu* createNodeMenu(int mask, const QByteArray& category);
    CreateNodeMenu* nodeMenu();

    NodeInformation infoForNode(const QByteArray& id) const;
    NodeInformation getNodeInfo(const QByteArray& id) const;
    ToolInformation getToolInfo(const QByteArray& id) const;
    QList<NodeInformation> nodesWithAttributes(int mask) const;
    QList<NodeInformation> nodesWithCategory(const QByteArray& category) const;
    QVector<NodeInformation> searchNodes(const QString& text) const;
    QVector<QByteArray> searchCommands(const QString& text) const;
    QList<QByteArray> layerIds() const;
    QVector<QByteArray> processRasterPluginIds() const;
    SystemPlugin* systemPlugin(const QByteArray& id) const;
    QList<MenuPluginFactory> parameterMenuPlugins() const;
    QList<LibraryEditHandler> libraryEditHandlers() const;

    // ---- file I/O by extension ---------------------------------------------
    QVector<IOPlugin*> rasterOutputPlugins() const;
    QVector<IOPlugin*> graphicOutputPlugins() const;
    QStringList rasterInputExtensions() const;
    QStringList rasterOutputExtensions() const;
    QStringList graphicInputExtensions() const;
    QStringList graphicOutputExtensions() const;
    QStringList libraryInputExtensions() const;
    QStringList libraryOutputExtensions() const;
    IOResult loadRasterFromFile(QFile* file, Raster** raster) const;
    IOResult saveRasterToFile(QFile* file, Raster* raster) const;
    IOResult loadGraphicFromFile(QFile* file, GraphicScene** scene) const;
    IOResult saveGraphicToFile(QFile* file, GraphicScene* scene) const;
    IOResult loadItemFromFile(QFile* file, LibraryItem** item) const;
    IOResult saveItemToFile(QFile* file, LibraryItem* item) const;

signals:
    void pluginAdded(krel::IPlugin* plugin);

private:
    void runKindTable(KindStage stage);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
