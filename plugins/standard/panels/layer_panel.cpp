/*
 * Builds the layer tree with its model and name delegate and keeps them on the active scene.
 * Clicks in the name column go from the delegate to the tree view; the model reports back when a
 * drop creates a parent, which is then opened, and when its scene changes, which lights the
 * selected rows again. The model must hold the scene before the view asks it for channels, and
 * must stay alive until the view has let go of it.
 */
#include "plugins/standard/panels/layer_panel.h"

#include "plugins/standard/panels/layer_model.h"
#include "plugins/standard/panels/layer_rows.h"

#include "studio/commands/command_container.h"
#include "studio/document/scene.h"
#include "studio/widgets/flush_layout.h"

#include <QAction>
#include <QVBoxLayout>

namespace krel::standard {

const QByteArray LayerPanel::IdType = QByteArrayLiteral("krel.panel.layer");

LayerPanel::LayerPanel() : Panel(IdType, nullptr)
{
    m_model = new LayerModel();
    auto* layout = flushLayout<QVBoxLayout>();
    m_treeView = new LayerTreeView();
    m_treeView->setLayerModel(m_model);

    auto* nameDelegate = new ChildSelectDelegate(m_treeView);
    // The view gets its selection model when setLayerModel gives it a model, so this line and the
    // connection below must come after that call.
    nameDelegate->setSelectionModel(m_treeView->selectionModel());
    connect(nameDelegate, &ChildSelectDelegate::clicked, m_treeView, &LayerTreeView::handleClick);
    // The outline on rows with a selected descendant follows the selection:
    // every ancestor of a changed row is repainted.
    LayerTreeView* tree = m_treeView;
    connect(m_treeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [tree](const QItemSelection& selected, const QItemSelection& deselected) {
                for (const QItemSelection* selection : {&selected, &deselected})
                    for (const QModelIndex& index : selection->indexes())
                        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
                            tree->update(up);
            });
    m_treeView->setItemDelegateForColumn(0, nameDelegate);
    for (QAction* action : m_treeView->actions())
        commands()->addAction(action);
    layout->addWidget(m_treeView);
    setPanelLayout(layout);
    connect(m_model, &LayerModel::parentSet, this, &LayerPanel::parentWasSet);
    connect(m_model, &LayerModel::sceneChanged, m_treeView, &LayerTreeView::restoreSelection);
}

LayerPanel::~LayerPanel()
{
    // The view forgets the model before it goes, so nothing paints a model
    // already deleted.
    m_treeView->setSceneGraph(nullptr);
    m_treeView->setModel(nullptr);
    // The model was created without a parent, so nothing but the panel deletes it.
    delete m_model;
    m_model = nullptr;
}

void LayerPanel::init() { Panel::init(); }

void LayerPanel::activeGraphChanged(Graph* graph, Graph* previous)
{
    Q_UNUSED(previous)
    if (graph && (graph->attributes() & Node::SceneAttribute)) {
        auto* scene = static_cast<Scene*>(graph);
        // The view sizes its preview columns from the model's channel count, so the model takes
        // the scene first; when clearing, the view lets go first.
        m_model->setSceneGraph(scene);
        m_treeView->setSceneGraph(scene);
    } else {
        m_treeView->setSceneGraph(nullptr);
        m_model->setSceneGraph(nullptr);
    }
}

void LayerPanel::parentWasSet(const QModelIndex& index) { m_treeView->expand(index); }

} // namespace krel::standard
