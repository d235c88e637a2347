/*
 * Shows a node address as a name button with a clear button beside it, and turns picks, clears and
 * node drops into stored addresses. These three routes end in setValue, while showValue alone
 * turns a value into button state, for value and metadata updates alike. A pick opens a
 * GraphPicker on the graph that holds the model's node and comes back through the picker's
 * signals. A drop is tested for format and origin first; its payload is then resolved against
 * nodes collected afresh from the current project, so no list of nodes is kept between events.
 */
#include "studio/parameter_views/graph_address_parameter_view.h"

#include "studio/core/core.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/node_drag.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameter_views/graph_picker.h"
#include "studio/parameters/graph_address_parameter.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>

namespace krel {

namespace {

// One check for the whole process, made on first use and shared by the views. It is returned by
// reference so that setDragOriginCheck can replace it in place.
GraphAddressParameterView::DragOriginCheck& graphViewDragOriginCheck()
{
    static GraphAddressParameterView::DragOriginCheck check;
    return check;
}

// Every node of the graph and of the graphs nested in it.
void addressViewCollectNodes(Graph* graph, QList<Node*>& nodes, int depth)
{
    // Graphs nest as deep as a person builds them; the bound only stops a
    // damaged loop.
    if (!graph || depth > 64)
        return;
    // A node already listed is skipped together with its nested graph, so a node reached in two
    // ways appears once and a graph that contains itself is not walked again. The first call has
    // depth 0: levels 0 to 64 are read, a call at 65 returns.
    for (Node* node : graph->nodes()) {
        if (!node || nodes.contains(node))
            continue;
        nodes.append(node);
        if (auto* inner = dynamic_cast<Graph*>(node))
            addressViewCollectNodes(inner, nodes, depth + 1);
    }
}

// The nodes a drop may name: those of the open project's node items.
QList<Node*> addressViewLiveNodes()
{
    // Stays empty when no project is open or the project has no library; a drop then has no node
    // to match.
    QList<Node*> nodes;
    Project* project = Project::current();
    Library* library = project ? project->library() : nullptr;
    if (!library)
        return nodes;
    for (LibraryItem* item : library->items()) {
        auto* nodeItem = dynamic_cast<NodeLibraryItem*>(item);
        Node* node = nodeItem ? nodeItem->node() : nullptr;
        if (!node || nodes.contains(node))
            continue;
        // The item's own node goes in before the nodes nested in it, so a drop can name a graph as
        // well as its contents.
        nodes.append(node);
        if (auto* graph = dynamic_cast<Graph*>(node))
            addressViewCollectNodes(graph, nodes, 0);
    }
    return nodes;
}

} // namespace

bool isNodeDrag(const QMimeData* data)
{
    return data && data->hasFormat(QString::fromLatin1(Node::NodeMime));
}

void storeDroppedNodes(ParameterView* view, QDropEvent* event)
{
    // Resolved before the gesture opens, so a drop that yields no node returns without starting
    // one.
    const QList<Node*> nodes = GraphAddressParameterView::droppedNodes(event);
    if (nodes.isEmpty())
        return;
    // One drop is one undo step, however many nodes it carried.
    view->beginGesture();
    // Each write replaces the one before: a drop naming A and then B stores A, then B, and B
    // stays.
    for (Node* node : nodes)
        view->setValue(QVariant::fromValue(node->address()));
    view->endGesture();
}

struct GraphAddressParameterView::Impl
{
    QPushButton* pickerButton = nullptr;
    QPushButton* clearButton = nullptr;
    // May be null; pickerButtonPressed then opens nothing.
    GraphAddressParameter* parameter = nullptr;
    // Guarded: a picker closed by its frame deletes itself without a word.
    QPointer<GraphPicker> picker;
};

void GraphAddressParameterView::setDragOriginCheck(DragOriginCheck check)
{
    graphViewDragOriginCheck() = std::move(check);
}

QList<Node*> GraphAddressParameterView::droppedNodes(QDropEvent* event)
{
    if (!event || !isNodeDrag(event->mimeData()))
        return {};
    const DragOriginCheck& check = graphViewDragOriginCheck();
    // Without an installed check the source decides: Qt reports a source object only for a drag
    // begun in this application and null for one from outside.
    const bool startedHere = check ? check(event) : event->source() != nullptr;
    if (!startedHere)
        return {};
    return NodeDrag::decode(event->mimeData()->data(QString::fromLatin1(Node::NodeMime)), true, addressViewLiveNodes());
}

QHBoxLayout* makeAddressPickerRow(const QByteArray& clearIcon, QPushButton*& picker, QPushButton*& clear)
{
    // Both buttons start without a parent. They get one when the caller sets the returned layout
    // on a widget, so the caller must do that for them to be owned.
    picker = new QPushButton();
    picker->setProperty("styleClass", QStringLiteral("parameterField"));
    picker->setMinimumHeight(22);
    clear = new QPushButton();
    clear->setIcon(QIcon(createPixmapIcon(clearIcon, QSize(24, 24))));
    clear->setProperty("styleClass", QStringLiteral("parameterField"));
    clear->setMinimumHeight(22);
    clear->setMaximumWidth(30);
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picker);
    layout->addWidget(clear);
    return layout;
}

GraphAddressParameterView::GraphAddressParameterView(AbstractParameterModel* model, GraphAddressParameter* parameter,
                                                     int flags, QWidget* parent)
    : ParameterView(model, parameter, flags), d(std::make_unique<Impl>())
{
    Q_UNUSED(parent)
    d->parameter = parameter;
    QHBoxLayout* layout =
        makeAddressPickerRow("krel.core.parameter.graph_address.clear", d->pickerButton, d->clearButton);
    d->pickerButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    valueDidUpdate(value());
    setAcceptDrops(true);
    setLayout(layout);
    metadataDidUpdate();
    connect(d->pickerButton, &QPushButton::clicked, this, &GraphAddressParameterView::pickerButtonPressed);
    connect(d->clearButton, &QPushButton::clicked, this, &GraphAddressParameterView::clearButtonPressed);
}

GraphAddressParameterView::~GraphAddressParameterView() = default;

QPushButton* GraphAddressParameterView::pickerButton() const { return d->pickerButton; }
QPushButton* GraphAddressParameterView::clearButton() const { return d->clearButton; }
GraphPicker* GraphAddressParameterView::picker() const { return d->picker; }

void GraphAddressParameterView::showValue(const QVariant& value)
{
    // An address that resolves to no node looks the same as an empty one: the text is "Empty" and
    // there is nothing to clear.
    Node* node = addressFromVariant(value).toNode();
    d->pickerButton->setText(node ? node->name() : QStringLiteral("Empty"));
    // Hidden, not shown: a view not yet on screen must not pop up a button.
    d->clearButton->setHidden(!node);
}

void GraphAddressParameterView::valueDidUpdate(const QVariant& value)
{
    showValue(value);
}

void GraphAddressParameterView::metadataDidUpdate()
{
    d->pickerButton->setEnabled(!isReadOnly() && !isLocked());
    showValue(value());
}

void GraphAddressParameterView::clearButtonPressed()
{
    // Stores a default-constructed address, not an invalid variant, so the value keeps its type.
    setValue(QVariant::fromValue(GraphAddress()));
}

void GraphAddressParameterView::pickerButtonPressed()
{
    // The model is either the node itself or a cache that leads to it. The picker lists the graph
    // around that node, so a node outside a graph has nothing to pick from and the press only
    // logs.
    Node* node = dynamic_cast<Node*>(model());
    if (!node)
        if (auto* cache = dynamic_cast<NodeCache*>(model()))
            node = cache->node();
    if (!node || !node->graph() || !d->parameter) {
        qDebug() << "model is not a graph";
        return;
    }
    auto* picker = new GraphPicker(node->graph(), d->parameter->allowedTypes(), d->parameter->blockList(), nullptr);
    // Pressing again while a picker is open makes a second one; this pointer then follows the
    // newest, and the older one stays connected to the same slots.
    d->picker = picker;
    picker->show();
    picker->resize(500, 600);
    connect(picker, &GraphPicker::picked, this, &GraphAddressParameterView::picked);
    connect(picker, &GraphPicker::cancelled, this, &GraphAddressParameterView::cancelled);
}

// Ends a pick or a cancel: a null node stores nothing and only closes the picker. When no picker
// is the sender, as in a direct call, the picker opened last is closed instead.
void GraphAddressParameterView::picked(krel::Node* node)
{
    // The picker that reported closes, also an older one still open.
    QPointer<GraphPicker> from = qobject_cast<GraphPicker*>(sender());
    if (!from)
        from = d->picker;
    if (node)
        setValue(QVariant::fromValue(node->address()));
    // The guarded pointer is tested only after the write, because setValue may run code that
    // closes the picker first. Closing inside the picker's own signal works because Qt defers the
    // deletion asked for by WA_DeleteOnClose.
    if (from)
        from->close();
}

void GraphAddressParameterView::cancelled()
{
    // Called from the picker's signal, the sender is still the picker.
    picked(nullptr);
}

void GraphAddressParameterView::dragEnterEvent(QDragEnterEvent* event)
{
    // Hovering tests the format alone; where the drag began and which nodes it names are worked
    // out once, at the drop.
    if (isNodeDrag(event->mimeData()))
        event->acceptProposedAction();
}

void GraphAddressParameterView::dragMoveEvent(QDragMoveEvent* event)
{
    if (isNodeDrag(event->mimeData()))
        event->acceptProposedAction();
}

void GraphAddressParameterView::dragLeaveEvent(QDragLeaveEvent* event)
{
    // Entering changed nothing in the view, so leaving has nothing to undo.
    Q_UNUSED(event)
}

void GraphAddressParameterView::dropEvent(QDropEvent* event)
{
    storeDroppedNodes(this, event);
}

} // namespace krel
