/*
 * The state shared by all diagrams sits in a private struct, and most operations are empty or
 * return a neutral value for subclasses to override. A new graph or drag mode is stored before it
 * is announced, so listeners and overrides read back the new value; setting the same value again
 * does nothing. Menus and deletion are passed to handlers installed from outside.
 */
#include "studio/widgets/abstract_diagram.h"

#include "studio/graph/graph.h"

namespace krel {

struct AbstractDiagram::Impl
{
    // Not deleted here. Loading null over a graph is announced like any other change.
    Graph* graph = nullptr;
    DragMode dragMode = DefaultDrag;
    MenuHandler menuHandler;
    DeleteHandler deleteHandler;
};

AbstractDiagram::AbstractDiagram(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>()) {}

AbstractDiagram::~AbstractDiagram() = default;

Graph* AbstractDiagram::graph() const
{
    return d->graph;
}

void AbstractDiagram::setMenuHandler(MenuHandler handler)
{
    d->menuHandler = std::move(handler);
}

void AbstractDiagram::setDeleteHandler(DeleteHandler handler)
{
    d->deleteHandler = std::move(handler);
}

void AbstractDiagram::setDragMode(DragMode mode)
{
    if (mode == d->dragMode)
        return;
    d->dragMode = mode;
    dragModeChanged(mode);
}

AbstractDiagram::DragMode AbstractDiagram::dragMode() const
{
    return d->dragMode;
}

void AbstractDiagram::loadGraph(Graph* graph)
{
    if (graph == d->graph)
        return;
    d->graph = graph;
    emit graphDidLoad(graph);
}

void AbstractDiagram::showLayers(const QList<Layer*>& layers)
{
    Q_UNUSED(layers)
}

void AbstractDiagram::center() {}

QImage AbstractDiagram::toImage(const QRectF& rect)
{
    Q_UNUSED(rect)
    return QImage();
}

bool AbstractDiagram::hasSelection() const
{
    return false;
}

bool AbstractDiagram::canPaste() const
{
    return false;
}

double AbstractDiagram::zoomLevel() const
{
    return 1.0;
}

QMenu* AbstractDiagram::nodeMenu()
{
    return d->menuHandler ? d->menuHandler() : nullptr;
}

void AbstractDiagram::frameAll() {}

void AbstractDiagram::centerOnSelected() {}

void AbstractDiagram::deleteNodes(QList<Node*> nodes)
{
    if (!d->deleteHandler)
        return;
    // With no graph loaded the list stays empty, and the handler is still called with it.
    if (nodes.isEmpty() && d->graph)
        nodes = d->graph->selectedNodes();
    d->deleteHandler(nodes);
}

void AbstractDiagram::deleteNodes()
{
    // The explicit empty list selects the virtual overload, so a subclass that overrides it also
    // receives this call.
    deleteNodes(QList<Node*>());
}

void AbstractDiagram::diagramCopy() {}

void AbstractDiagram::diagramPaste() {}

void AbstractDiagram::diagramCut() {}

void AbstractDiagram::setZoomLevel(double level)
{
    Q_UNUSED(level)
}

void AbstractDiagram::dragModeChanged(DragMode mode)
{
    // Not called for DefaultDrag on a new diagram, because that already is the stored mode.
    Q_UNUSED(mode)
}

} // namespace krel
