/*
 * Moves chosen layers out of their scene into a newly made one and puts an instance node in the
 * active graph to show it. The constructor derives the source scene from the first layer and
 * restores the last choices from the settings. Accepting drops layers that are gone, measures the
 * rest, makes and sizes the scene, moves the nodes, inserts the instance and then settles who owns
 * the scene: a library item or the instance itself. The order matters, because bounds are read
 * from the source scene and so must be taken before the layers leave it.
 */
#include "studio/gui/layers_to_graph_dialog.h"

#include "studio/commands/graph_builder.h"
#include "studio/commands/undo_manager.h"
#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/raster_scene.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/instance_node.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameters/graph_address.h"
#include "studio/parameters/model_pointer.h"
#include "studio/widgets/button_group.h"
#include "studio/widgets/krel_line_edit.h"

#include <QFormLayout>
#include <QPushButton>
#include <QSet>
#include <QSettings>

namespace krel {

// The constructor reads this settings group and acceptDialog writes it, so the keys must agree in
// both places.
static const char* const kLayersToGraphGroup = "layers-to-graph";

struct LayersToGraphDialog::Impl {
    // Plain pointers that can dangle while the dialog is open; acceptDialog compares them with the
    // live layers before it follows any of them.
    QList<Layer*> layers;
    // The scene and its layers may go while the dialog is open.
    ModelPointer<Scene> source;
    KrelLineEdit* name = nullptr;
    ButtonGroup* type = nullptr;
    QPushButton* trim = nullptr;
    QPushButton* library = nullptr;
    Node* instance = nullptr;
    // Not owned here: once acceptDialog is done, the scene belongs to a library item or to the
    // instance node, and this is null if neither took it.
    Scene* created = nullptr;
};

static QPushButton* layersToGraphToggle(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setCheckable(true);
    button->setIcon(createIcon("krel.core.parameter.bool", QSize(24, 24)));
    button->setIconSize(QSize(24, 24));
    return button;
}

LayersToGraphDialog::LayersToGraphDialog(const QList<Layer*>& layers, QWidget* parent)
    : DialogWindow(parent), d(std::make_unique<Impl>())
{
    d->layers = layers;
    // Only the first layer decides the source. A layer from another scene would not be found in
    // this one on accept and would be dropped.
    d->source.reset(layers.isEmpty() || !layers.first() ? nullptr : layers.first()->scene());

    auto* form = new QFormLayout;
    d->name = new KrelLineEdit(this);
    d->name->setText(QStringLiteral("Embedded"));
    form->addRow(QStringLiteral("Name"), d->name);
    d->type = new ButtonGroup(this);
    d->type->addIcon(createIcon("krel.plugin.command.library.create_raster", QSize(24, 24)), QStringLiteral("Raster"), 0);
    d->type->addIcon(createIcon("krel.plugin.command.library.create_graphic", QSize(24, 24)), QStringLiteral("Vector"),
                     1);
    form->addRow(QStringLiteral("Type"), d->type);
    d->trim = layersToGraphToggle(this);
    form->addRow(QStringLiteral("Trim to Bounds"), d->trim);
    d->library = layersToGraphToggle(this);
    form->addRow(QStringLiteral("Add to Library"), d->library);
    setContentLayout(form);

    QSettings settings;
    settings.beginGroup(QLatin1String(kLayersToGraphGroup));
    // The stored value may be anything, so it is forced onto the two buttons: 7 becomes 1 and -3
    // becomes 0.
    d->type->setCurrentIndex(qBound(0, settings.value(QStringLiteral("mode"), 0).toInt(), 1));
    d->trim->setChecked(settings.value(QStringLiteral("trim"), false).toBool());
    d->library->setChecked(settings.value(QStringLiteral("library"), false).toBool());
    // Without a layer there is nothing to move.
    setEnableAcceptance(d->source.get() != nullptr);
}

LayersToGraphDialog::~LayersToGraphDialog() = default;

Node* LayersToGraphDialog::instance() const { return d->instance; }
Scene* LayersToGraphDialog::createdScene() const { return d->created; }
KrelLineEdit* LayersToGraphDialog::nameEdit() const { return d->name; }
ButtonGroup* LayersToGraphDialog::typeGroup() const { return d->type; }
QPushButton* LayersToGraphDialog::trimButton() const { return d->trim; }
QPushButton* LayersToGraphDialog::libraryButton() const { return d->library; }

// Null at either step, whether from a cache of another type or a layer without one, ends in
// default bounds, which acceptDialog leaves out of the union.
bounds_d LayersToGraphDialog::layerBounds(Layer* layer) const
{
    auto* cache = dynamic_cast<SceneCache*>(core::cacheManager()->cacheForNode(d->source.get(), true, true));
    LayerCache* layerCache = cache ? cache->cacheForLayer(layer) : nullptr;
    return layerCache ? layerCache->globalFamilyBounds(1) : bounds_d();
}

void LayersToGraphDialog::acceptDialog()
{
    Scene* source = d->source.get();
    if (source) {
        // Only layers the scene still holds move.
        QSet<Layer*> live;
        // Gathers the addresses of all layers below the scene's roots. The stored pointers are
        // only looked up in this set, never dereferenced, so one to a deleted layer does no harm.
        visitLayers(source->rootLayers(), [&live](Layer* layer) {
            live.insert(layer);
            return false;
        });
        QList<Layer*> kept;
        for (Layer* layer : qAsConst(d->layers))
            if (live.contains(layer))
                kept.append(layer);
        d->layers = kept;
    }
    // Nothing has been created or changed yet, so leaving here keeps instance() and createdScene()
    // null and the saved choices as they were.
    if (!source || d->layers.isEmpty()) {
        deleteLater();
        return;
    }
    // Any index other than 1, including one for no selection, counts as raster.
    const int type = d->type->currentIndex() == 1 ? 1 : 0;
    const bool trim = d->trim->isChecked();
    const bool toLibrary = d->library->isChecked();
    Scene* scene = type == 0 ? static_cast<Scene*>(new RasterScene) : static_cast<Scene*>(new GraphicScene);
    d->created = scene;

    point_d origin(0, 0);
    size_d size = source->size();
    // With bounds spanning (100, 50) to (400, 250), origin becomes (100, 50) and the size 300 by
    // 200. If no layer has valid bounds, the source size and a zero origin stay, as without
    // trimming.
    if (trim) {
        bounds_d united;
        for (Layer* layer : d->layers) {
            const bounds_d bounds = layerBounds(layer);
            if (bounds.isValid())
                united.include(bounds);
        }
        if (united.isValid()) {
            origin = point_d(united.x1, united.y1);
            size = size_d(united.width(), united.height());
        }
    }

    scene->initGraph(size, source->pixelFormat(1));
    scene->setName(d->name->textOr(QStringLiteral("Embedded")));
    scene->setIsTransparent(true);

    // One step for the person: undoing only the instance would take the
    // moved layers away with the scene it holds, and leave the source
    // without them.
    UndoManager* undo = UndoManager::current();
    // This group is closed by endGroup further down, so no early return may be added in between.
    // Without an undo manager the same changes are made, just not grouped.
    if (undo) {
        undo->storeSelection();
        undo->startGroup(QStringLiteral("Layers to Graph"));
    }
    // The families of all layers go into one list, so that a single call moves them together.
    QList<Node*> nodes;
    for (Layer* layer : d->layers)
        Layer::layerFamilyWithNodes(layer, nodes);
    GraphUtils::moveToGraph(scene, nodes, nullptr);

    if (trim) {
        // Takes the trimmed corner off each root layer: with origin (100, 50), one at (120, 80)
        // goes to (20, 30). The instance's layer is later placed at the origin, which adds the
        // same offset back.
        for (Layer* root : scene->rootLayers()) {
            const point_d at = root->position();
            root->setPosition(point_d(at.x - origin.x, at.y - origin.y));
        }
    }

    // May give null, so every use of the instance below is checked.
    Node* instance = GraphBuilder::insertNode(
        InstanceNode::IdType, 115 | GraphBuilder::NoUndoGroup | GraphBuilder::KeepUndoGroup, GraphBuilder::Values());
    d->instance = instance;
    Library* library = core::library();
    // Exactly one owner must take the scene. If a library was asked for but there is none, the
    // scene is embedded in the instance instead.
    if (toLibrary && library) {
        LibraryItem* item = library->addNode(scene, nullptr);
        // Without a folder to take it the scene went with its item.
        if (!item)
            d->created = nullptr;
        // The instance refers to the item by its unique id, not by pointer.
        if (instance && item) {
            GraphAddress link;
            link.append(GraphAddress::AddressNode{item->uniqueId(), GraphAddress::LibraryItemType});
            instance->setParameterValue(InstanceNode::LinkParameter, QVariant::fromValue(link));
        }
    } else if (auto* holder = dynamic_cast<InstanceNode*>(instance)) {
        holder->setContainedNode(scene);
    } else {
        // Nothing can hold the scene: it must not leak.
        delete scene;
        d->created = nullptr;
    }

    if (instance) {
        if (Layer* layer = instance->layer())
            layer->setPosition(origin);
    }
    if (undo)
        undo->endGroup();
    if (instance)
        core::selection()->setSelection(instance, SelectionReplace);

    // Only accepted choices are remembered, and the name is not among them.
    QSettings settings;
    settings.beginGroup(QLatin1String(kLayersToGraphGroup));
    settings.setValue(QStringLiteral("trim"), trim);
    settings.setValue(QStringLiteral("library"), toLibrary);
    settings.setValue(QStringLiteral("mode"), type);
    settings.endGroup();
    settings.sync();
    // Deletion waits for the event loop, so a caller can still read instance() and createdScene()
    // right after this returns.
    deleteLater();
}

void LayersToGraphDialog::rejectDialog()
{
    deleteLater();
}

} // namespace krel
