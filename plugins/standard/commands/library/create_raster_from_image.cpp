/*
 * Imports image files into the current project's library and opens the first result in a graph
 * session. execute() settles the paths, makes sure there is a project and imports; openItem() then
 * chooses by item type what to open, building a scene around a raster or a graphic and using a
 * node item's own node directly.
 */
#include "plugins/standard/commands/library/create_raster_from_image.h"

#include "plugins/standard/commands/command_context.h"
#include "plugins/standard/commands/library/import_asset.h"
#include "plugins/standard/commands/library/remembered_paths.h"

#include "studio/gui/krel_core.h"
#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/document/project.h"
#include "studio/document/raster_scene.h"
#include "studio/document/value_items.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameters/graph_address.h"
#include "studio/plugins/plugin_factory.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"
#include "studio/core/core.h"

#include <QFileDialog>
#include <QStringList>

namespace krel::standard {

const QByteArray CreateRasterFromImage::IdType =
    QByteArrayLiteral("krel.plugin.command.library.create_raster_from_image");

CreateRasterFromImage::CreateRasterFromImage(CommandContainer* container) : BaseCreateCommand(container, IdType) {}

Command::Result CreateRasterFromImage::execute(const CommandContext& context) const
{
    KrelCore* core = KrelCore::instance();
    QStringList paths;
    const auto named = context.arguments.constFind(QStringLiteral("path"));
    // The argument's presence decides, not its content: an empty "path" list shows no dialog and
    // ends as Failed once nothing is imported.
    if (named == context.arguments.constEnd()) {
        const QString folder = RememberedPaths::folder(RememberedPaths::ImportKey);
        // The installed factory is used only when there is a core; otherwise the current one
        // supplies the suffixes.
        PluginFactory* registry = core && PluginFactory::installed() ? PluginFactory::installed() : PluginFactory::current();
        QStringList suffixes;
        if (registry)
            suffixes = registry->rasterInputExtensions() + registry->graphicInputExtensions();
        const QString chosen =
            QFileDialog::getOpenFileName(nullptr, QStringLiteral("Import"), folder, ImportAsset::fileFilter(suffixes));
        if (chosen.isEmpty())
            return Stopped;
        paths << chosen;
        // Remembered only after a choice, so cancelling keeps the earlier folder.
        RememberedPaths::rememberFolderOf(RememberedPaths::ImportKey, chosen);
    } else {
        paths = named->toStringList();
    }

    // Comes after the dialog, so that cancelling does not leave a new empty project open.
    if (!Project::current() && core)
        core->openProject(new Project(false));
    Project* project = Project::current();
    Library* library = project ? project->library() : nullptr;
    if (!library)
        return Stopped;
    const QList<LibraryItem*> made = library->importFiles(paths, nullptr);
    if (made.isEmpty())
        return Failed;
    // The other imported items stay in the library unopened.
    openItem(made.first());
    return Acted;
}

void CreateRasterFromImage::openItem(LibraryItem* item) const
{
    GraphSessionManager* sessions = core::sessions();
    Node* opened = nullptr;
    // The type id is what makes each static_cast below valid, so a new branch needs its own test.
    if (item->type() == InternalRasterItem::TypeId) {
        Raster* raster = static_cast<InternalRasterItem*>(item)->raster();
        if (!raster)
            return;
        auto* scene = new RasterScene();
        // The scene takes the raster's width, height and format, so the image fills it exactly.
        scene->initGraph(double(raster->width()), double(raster->height()), raster->format());
        scene->setDpi(72);
        scene->setName(item->name());
        scene->setIsTransparent(true);
        createNode(scene);
        GraphUtils::addItemsToScene({item}, scene, nullptr);
        opened = scene;
    } else if (item->type() == InternalGraphicItem::TypeId) {
        Graphic* graphic = static_cast<InternalGraphicItem*>(item)->graphic();
        if (!graphic)
            return;
        const bounds_d bounds = graphic->bounds;
        auto* scene = new GraphicScene();
        scene->initGraph(bounds.x2 - bounds.x1, bounds.y2 - bounds.y1, PixelFormat(2));
        scene->setDpi(72);
        scene->setName(item->name());
        scene->setIsTransparent(true);
        createNode(scene);
        const QList<Node*> added = GraphUtils::addItemsToScene({item}, scene, nullptr);
        // Moves the graphic's top left corner to the scene's origin. Bounds from x 10 to 110 give
        // a scene 100 wide, and the layer is shifted by -10 so that its left edge lies at 0.
        if (!added.isEmpty())
            if (Layer* layer = added.first()->layer())
                layer->setPosition(point_d(-bounds.x1, -bounds.y1));
        opened = scene;
    } else if (item->type() == NodeLibraryItem::TypeId) {
        opened = static_cast<NodeLibraryItem*>(item)->node();
    }
    // Also reached with an item of another type, for which nothing is opened. Without a session
    // manager the scene has been made but is not shown.
    if (!opened || !sessions)
        return;
    if (GraphSession* session = sessions->createSession(GraphAddress(opened)))
        session->makeActive();
}

} // namespace krel::standard
