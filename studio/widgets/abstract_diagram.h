#pragma once
// The base of node-graph editor canvases. The framework knows diagrams only
// through this class: a plug-in registers a factory for its diagram, a panel
// makes one by id, loads a graph into it, installs the handlers and drives
// it through the operations below. The base keeps the shown graph, the drag
// mode and the two handlers, and gives every operation a neutral default.

#include "studio/document/selection_manager.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;

namespace krel {

class Graph;
class Layer;
class Node;

using NodeList = QList<Node*>;

class AbstractDiagram : public QWidget
{
    Q_OBJECT
public:
    // What a drag on the empty canvas does; the subclass gives the values
    // their meaning. A diagram starts in mode 0.
    enum DragMode : int { DefaultDrag = 0 };

    using MenuHandler = std::function<QMenu*()>;
    using DeleteHandler = std::function<void(const QList<Node*>&)>;

    explicit AbstractDiagram(QWidget* parent = nullptr);
    ~AbstractDiagram() override;

    Graph* graph() const;

    void setMenuHandler(MenuHandler handler);
    void setDeleteHandler(DeleteHandler handler);

    void setDragMode(DragMode mode);
    DragMode dragMode() const;

    virtual void loadGraph(Graph* graph);
    virtual void showLayers(const QList<Layer*>& layers);
    virtual void center();
    virtual QImage toImage(const QRectF& rect);
    virtual bool hasSelection() const;
    virtual bool canPaste() const;
    virtual double zoomLevel() const;
    // A new menu from the menu handler, or null without one.
    virtual QMenu* nodeMenu();

public slots:
    virtual void frameAll();
    virtual void centerOnSelected();
    // Hands the nodes (an empty list: the shown graph's selected nodes) to
    // the delete handler, which deletes them with undo.
    virtual void deleteNodes(QList<krel::Node*> nodes);
    void deleteNodes();
    virtual void diagramCopy();
    virtual void diagramPaste();
    virtual void diagramCut();
    virtual void setZoomLevel(double level);

protected:
    virtual void dragModeChanged(DragMode mode);

signals:
    void graphDidLoad(krel::GraphPtr graph);
    void nodeSelectionChanged();
    void layoutChanged();
    void nodeWasSelected(krel::NodePtr node, krel::SelectionMode mode);
    void nodesWereSelected(krel::NodeList nodes, krel::SelectionMode mode);
    void selectionWasCleared();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
