#pragma once
// The plug-in registry: the one place through which the rest of the
// application makes objects by id (node kinds, tools, commands, panels,
// overlays, library items, project plug-ins, diagrams, raster processes),
// keeps system and file I/O plug-ins, and loads the plug-ins themselves.
//
// Keyed tables are hashes: registering an id again replaces the earlier
// entry, and listings come in the hash's own order. Every factory call
// hands a new object to the caller. Filled on the GUI thread during
// start-up and only read afterwards; there is no locking.

#include "studio/plugins/io_result.h"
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

    explicit PluginFactory(QObject* parent = nullptr);
    ~PluginFactory() override;

    // The application's registry; without the application object (tools,
    // tests) a process-wide registry that holds what was registered in it.
    // Record readers make their nodes through it.
    static PluginFactory* current();

    // ---- plug-ins ----------------------------------------------------------
    void loadPluginsFromFolder(const QDir& folder);
    QList<IPlugin*> plugins() const;
    IPlugin* pluginWithId(const QByteArray& id) const;
    // Initialises the system plug-ins and registers the framework's own
    // node kinds, after the plug-ins were loaded.
    void init();

    // ---- registration ------------------------------------------------------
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
    // The registry takes ownership.
    void registerPluginSystem(const QByteArray& id, SystemPlugin* plugin);
    // The registry does not take ownership.
    void registerPluginIO(const QByteArray& id, IOPlugin* plugin);
    void registerPluginIO(IOPlugin* plugin);
    void registerPluginParameterMenu(MenuPluginFactory factory);
    void registerLibraryEditHandler(LibraryEditHandler handler);

    // ---- creation and lookup -----------------------------------------------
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
    void registerBuiltInKinds();
    void registerBuiltInNodes();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
