#pragma once
// The view side of the layer panel: the tree view over the layer model, its
// header, the delegate that paints and edits the preview, lock, visibility
// and bolt cells, and the delegate of the name column. The view owns no
// selection of its own: presses become changes of the application's node
// selection, and rows light up when the selection manager reports back.
//
// Threading: GUI thread only.

#include "studio/document/selection_manager.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QModelIndex>
#include <QStyledItemDelegate>
#include <QTreeView>

class QAction;

namespace krel {
class Bolt;
class Scene;
} // namespace krel

namespace krel::standard {

class LayerModel;

using BoltPtr = Bolt*;

class LayerHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit LayerHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

class LayerDelegate : public QAbstractItemDelegate
{
    Q_OBJECT
public:
    explicit LayerDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The index itself, then each child depth first in row order.
    static void getAllChildren(const QModelIndex& index, QModelIndexList& out, const QAbstractItemModel* model);

signals:
    void selectBolt(krel::standard::BoltPtr bolt);
    void clearBoltSelection();
};

class ChildSelectDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ChildSelectDelegate(QObject* parent = nullptr);

    void setSelectionModel(QItemSelectionModel* model) { m_selectionModel = model; }
    QItemSelectionModel* selectionModel() const { return m_selectionModel; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // True when a child of the index, or a descendant of one, is selected.
    bool childrenSelected(const QModelIndex& index) const;

signals:
    void clicked(const QModelIndex& index, int modifiers);

private:
    QItemSelectionModel* m_selectionModel = nullptr;
};

class LayerTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit LayerTreeView(QWidget* parent = nullptr);

    void setLayerModel(LayerModel* model);
    LayerModel* layerModel() const { return m_model; }
    void setSceneGraph(Scene* scene);
    Scene* sceneGraph() const { return m_scene; }
    QModelIndex anchor() const { return m_anchor; }
    LayerDelegate* layerDelegate() const { return m_layerDelegate; }
    QAction* deleteAction() const { return m_deleteAction; }

public slots:
    void restoreSelection();
    void handleClick(const QModelIndex& index, int modifiers);
    void selectionChanged(krel::SelectionManager::SelectionData data);
    void layerExpanded(const QModelIndex& index);
    void layerCollapsed(const QModelIndex& index);
    void modelReset();
    void selectBolt(krel::standard::BoltPtr bolt);
    void clearBoltSelection();
    void deleteTriggered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void applySectionSizes();
    // The row of a scene node's layer; invalid for other nodes.
    QModelIndex rowOf(Node* node) const;
    // The rows of the nodes' layers, and the row of the last of them.
    QItemSelection rowsOf(const QList<Node*>& nodes, QModelIndex* last) const;
    void selectSceneOrClear();

    QAction* m_deleteAction = nullptr;
    LayerModel* m_model = nullptr;
    Scene* m_scene = nullptr;
    // Kept persistent: the row it names may go while it is kept.
    QPersistentModelIndex m_anchor;
    // A plain press on a row of a multiple selection keeps the selection,
    // so that a drag carries every selected row; a release without a drag
    // then narrows it to that row, as item views do.
    QPersistentModelIndex m_narrowOnRelease;
    int m_narrowModifiers = 0;
    LayerDelegate* m_layerDelegate = nullptr;
    // While the model takes rows out, and whether the view still owes a
    // scroll to the current row.
    bool m_rowsGoing = false;
    bool m_scrollOwed = false;
    // Whether the rows still owe the selection their light after rows came.
    bool m_relightOwed = false;
};

} // namespace krel::standard

// Bolts are handed over as plain pointers; they are not Qt objects.
Q_DECLARE_OPAQUE_POINTER(krel::standard::BoltPtr)
Q_DECLARE_METATYPE(krel::standard::BoltPtr)
