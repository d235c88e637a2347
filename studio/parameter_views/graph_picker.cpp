/*
 * Lists a graph's nodes in a sortable, filtered table and reports the chosen one by signal.
 * GraphPickerModel reads the rows straight from the graph and turns the graph's events into model
 * resets; GraphFilterModel sits on top and hides blocked nodes and unwanted types. GraphPicker
 * shows the filter, so a selection has to be mapped back to the source model before its node
 * pointer can be read. The window does not close itself on either button; whoever handles picked
 * or cancelled does that.
 */
#include "studio/parameter_views/graph_picker.h"

#include "studio/core/core.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/parameters/event_code.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace krel {

// ---- GraphPickerModel

struct GraphPickerModel::Impl
{
    // Becomes null once the graph announces its end; the methods that read the graph test for
    // this.
    Graph* graph = nullptr;
    // Between a node's announced removal and its removal the rows are reset.
    bool resetting = false;
};

GraphPickerModel::GraphPickerModel(Graph* graph) : d(std::make_unique<Impl>())
{
    d->graph = graph;
    if (graph)
        graph->addEventListener(this, QByteArrayLiteral("krel.graph_picker_model"));
}

GraphPickerModel::~GraphPickerModel()
{
    // After the graph's end the pointer is null, so no listener is removed from a graph that is
    // gone.
    if (d->graph)
        d->graph->removeEventListener(this);
}

Graph* GraphPickerModel::graph() const
{
    return d->graph;
}

Node* GraphPickerModel::nodeForIndex(const QModelIndex& index) const
{
    // The cast is unchecked, so the index must come from this model. An index of the filter has to
    // be mapped to the source first.
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

QModelIndex GraphPickerModel::index(int row, int column, const QModelIndex& parent) const
{
    // The list is flat, so a valid parent has no children. While a reset is running no index is
    // given out, which keeps a node on its way out from getting a new one.
    if (parent.isValid() || !d->graph || d->resetting || row < 0 || row >= d->graph->nodeCount() || column < 0
        || column >= 2)
        return QModelIndex();
    return createIndex(row, column, d->graph->nodeAtIndex(row));
}

QModelIndex GraphPickerModel::parent(const QModelIndex& child) const
{
    Q_UNUSED(child)
    return QModelIndex();
}

int GraphPickerModel::rowCount(const QModelIndex& parent) const
{
    // Agrees with index(): during a reset the model reads as empty, even though the graph may
    // still hold its nodes.
    if (parent.isValid() || !d->graph || d->resetting)
        return 0;
    return d->graph->nodeCount();
}

int GraphPickerModel::columnCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent)
    return 2;
}

QVariant GraphPickerModel::data(const QModelIndex& index, int role) const
{
    Node* node = nodeForIndex(index);
    if (role != Qt::DisplayRole || !node)
        return QVariant();
    if (index.column() == 0)
        return node->name();
    if (index.column() == 1)
        return node->nodeType();
    return QVariant();
}

QVariant GraphPickerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    return section == 1 ? translateString("krel.panel.library.column.type")
                        : translateString("krel.panel.library.column.name");
}

Qt::ItemFlags GraphPickerModel::flags(const QModelIndex& index) const
{
    return QAbstractItemModel::flags(index);
}

void GraphPickerModel::sort(int column, Qt::SortOrder order)
{
    // The base implementation moves no rows, so this model stays in graph order. The order on
    // screen comes from the filter, which sorts its own rows.
    if (d->graph)
        QAbstractItemModel::sort(column, order);
}

// Keeps beginResetModel and endResetModel paired whatever events arrive. A removal opens the reset
// at NodeWillBeRemoved and closes it at NodeRemoved; an insertion has no earlier event here, so
// NodeInserted opens and closes it in one go.
void GraphPickerModel::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(sender)
    Q_UNUSED(a)
    Q_UNUSED(b)
    switch (code) {
    case NodeWillBeRemoved:
        if (!d->resetting) {
            beginResetModel();
            d->resetting = true;
        }
        break;
    case NodeRemoved:
    case NodeInserted:
        if (!d->resetting)
            beginResetModel();
        // Cleared before endResetModel, because the filter and the view ask for rows again from
        // inside that call and would otherwise be told there are none.
        d->resetting = false;
        endResetModel();
        break;
    case ModelWillBeDestroyed:
    case ModelDeleted:
        if (!d->resetting)
            beginResetModel();
        // Dropped before the reset ends, so the queries it sets off see an empty model and do not
        // touch the graph. If both events arrive, the second is merely a reset of an empty model.
        d->graph = nullptr;
        d->resetting = false;
        endResetModel();
        break;
    default:
        break;
    }
}

// ---- GraphFilterModel

GraphFilterModel::GraphFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {}

void GraphFilterModel::setLimitTypes(const QVector<QByteArray>& types)
{
    m_types = types;
}

void GraphFilterModel::setBlockList(const QVector<GraphAddress>& blocked)
{
    m_blocked = blocked;
}

bool GraphFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!sourceModel())
        return false;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    // Relies on the source being a GraphPickerModel, whose internal pointers are nodes. An invalid
    // index carries a null pointer, so reading it before the test does no harm.
    auto* node = static_cast<Node*>(index.internalPointer());
    if (!index.isValid() || !node)
        return false;
    // Blocking comes first: a blocked node stays hidden even if its type is among the allowed
    // ones.
    if (m_blocked.contains(node->address()))
        return false;
    return m_types.isEmpty() || m_types.contains(node->nodeType());
}

// ---- GraphPicker

struct GraphPicker::Impl
{
    QTreeView* view = nullptr;
    GraphPickerModel* source = nullptr;
    GraphFilterModel* filter = nullptr;
    QPushButton* select = nullptr;
    QPushButton* cancel = nullptr;

    // Runs before the QWidget base deletes its children. The deleted view leaves its parent's
    // child list, so it is not deleted twice; the source has no parent and must be deleted here.
    ~Impl()
    {
        // The tree goes before the models it shows; the filter is the
        // source's child.
        delete view;
        delete source;
    }
};

GraphPicker::GraphPicker(Graph* graph, const QVector<QByteArray>& allowedTypes, const QVector<GraphAddress>& blocked,
                         QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>())
{
    d->source = new GraphPickerModel(graph);
    d->filter = new GraphFilterModel(d->source);
    d->filter->setBlockList(blocked);
    d->filter->setLimitTypes(allowedTypes);
    d->filter->setSourceModel(d->source);
    d->view = new QTreeView();
    d->view->setModel(d->filter);
    d->view->setSelectionMode(QAbstractItemView::SingleSelection);
    d->view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Also sorts at once, by the header's current sort column.
    d->view->setSortingEnabled(true);
    d->view->expandAll();
    d->view->resizeColumnToContents(0);

    setWindowTitle(QStringLiteral("Pick from Library"));
    // Must follow setModel, which gives the view a new selection model. A reset clears the current
    // row without emitting currentChanged, hence the extra connection to modelReset.
    connect(d->view->selectionModel(), &QItemSelectionModel::currentChanged, this, &GraphPicker::selectionChanged);
    // A reset (the graph changed) leaves no current row.
    connect(d->filter, &QAbstractItemModel::modelReset, this,
            [this] { d->select->setEnabled(d->view->currentIndex().isValid()); });

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    // The reset handler above uses this button, so it has to exist before the graph can next
    // change.
    d->select = new QPushButton(QStringLiteral("Select"));
    d->select->setEnabled(false);
    connect(d->select, &QPushButton::clicked, this, &GraphPicker::selectPressed);
    buttons->addWidget(d->select);
    d->cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(d->cancel, &QPushButton::clicked, this, &GraphPicker::cancelPressed);
    buttons->addWidget(d->cancel);

    setWindowFlag(Qt::Dialog, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(d->view);
    layout->addLayout(buttons);
    setAttribute(Qt::WA_DeleteOnClose);
}

GraphPicker::~GraphPicker() = default;

QTreeView* GraphPicker::view() const { return d->view; }
QPushButton* GraphPicker::selectButton() const { return d->select; }
QPushButton* GraphPicker::cancelButton() const { return d->cancel; }

void GraphPicker::selectionChanged(const QModelIndex& current, const QModelIndex& previous)
{
    Q_UNUSED(previous)
    d->select->setEnabled(current.isValid());
}

void GraphPicker::selectPressed()
{
    QItemSelectionModel* selection = d->view->selectionModel();
    if (!selection)
        return;
    const QItemSelection mapped = d->filter->mapSelectionToSource(selection->selection());
    // One selected row yields an index for each of its two columns, and both carry the same node,
    // so the first is enough.
    const QModelIndexList indexes = mapped.indexes();
    if (indexes.isEmpty())
        return;
    if (Node* node = d->source->nodeForIndex(indexes.first()))
        emit picked(node);
}

void GraphPicker::cancelPressed()
{
    // Only the button reports a cancel; closing the window by its frame emits neither signal.
    emit cancelled();
}

} // namespace krel
