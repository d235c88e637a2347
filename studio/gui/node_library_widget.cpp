/*
 * Copies the registry's node-creation menu into a tree of elements and shows it in a view that
 * node kinds can be dragged from. The menu exists only while the model is constructed; the
 * elements keep texts and ids of their own. Each valid index carries a pointer to its element,
 * while the root stands for the invalid index. Nothing here changes the tree after construction,
 * so those pointers hold until the model is deleted.
 */
#include "studio/gui/node_library_widget.h"

#include "studio/gui/create_node_menu.h"
#include "studio/plugins/node_information.h"
#include "studio/plugins/plugin_factory.h"

#include <QAction>
#include <QCoreApplication>
#include <QDataStream>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QVBoxLayout>

namespace krel {

const QByteArray NodeLibraryWidget::NodeIdMime = QByteArrayLiteral("application/x-krelnodeid");

// Recurses through the menu: a sub-menu becomes a category, a plain action a leaf. Each action
// adds exactly one child, so row is also the position in children: the third action gets i = 2 and
// is children[2]. Skipping an action without renumbering would break the indexes built from row.
NodeElement::NodeElement(QMenu* menu, NodeElement* parent_, int row_) : parent(parent_), row(row_)
{
    if (!menu)
        return;
    text = menu->title();
    categoryId = menu->property("id").toByteArray();
    const QList<QAction*> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i) {
        QAction* action = actions[i];
        if (QMenu* sub = action->menu())
            children.append(new NodeElement(sub, this, i));
        else
            children.append(new NodeElement(action, this, i));
    }
}

NodeElement::NodeElement(QAction* action, NodeElement* parent_, int row_) : parent(parent_), row(row_)
{
    if (!action)
        return;
    text = action->text();
    // An action without data, such as a separator, leaves nodeId empty, which flags() and
    // mimeData() take as not draggable.
    nodeId = action->data().toByteArray();
}

// Each child deletes its own children in turn, so deleting the root frees the whole tree.
NodeElement::~NodeElement()
{
    qDeleteAll(children);
}

// Searches direct children only; among siblings with the same id the first wins.
NodeElement* NodeElement::findChildElement(const QByteArray& id) const
{
    for (NodeElement* child : children)
        if (child->categoryId == id)
            return child;
    return nullptr;
}

NodeLibraryModel::NodeLibraryModel()
{
    PluginFactory* plugins = PluginFactory::current();
    CreateNodeMenu* menu = plugins ? plugins->createNodeMenu(NodeInformation::NodeLibraryMenu,
                                                             NodeInformation::NodeCategoryIds::Parameter)
                                   : nullptr;
    // Without a factory or a menu this makes a root with no children, so the model is empty but
    // m_root is never null.
    m_root = new NodeElement(static_cast<QMenu*>(menu), nullptr, 0);
    delete menu;
}

NodeLibraryModel::~NodeLibraryModel()
{
    delete m_root;
}

int NodeLibraryModel::columnCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent)
    return 1;
}

int NodeLibraryModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children, as Qt expects of tree models. An invalid parent has column -1
    // and passes on to the root.
    if (parent.column() > 0)
        return 0;
    const NodeElement* element = parent.isValid() ? static_cast<NodeElement*>(parent.internalPointer()) : m_root;
    return element->children.size();
}

QModelIndex NodeLibraryModel::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex checks row and column against rowCount and columnCount, so at(row) below stays in
    // range.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    NodeElement* element = parent.isValid() ? static_cast<NodeElement*>(parent.internalPointer()) : m_root;
    return createIndex(row, column, element->children.at(row));
}

QModelIndex NodeLibraryModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    NodeElement* up = static_cast<NodeElement*>(index.internalPointer())->parent;
    // Top-level elements have the hidden root as parent, which views must see as the invalid
    // index.
    if (!up || up == m_root)
        return QModelIndex();
    return createIndex(up->row, 0, up);
}

QVariant NodeLibraryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    return static_cast<NodeElement*>(index.internalPointer())->text;
}

Qt::ItemFlags NodeLibraryModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    if (!static_cast<NodeElement*>(index.internalPointer())->nodeId.isEmpty())
        result |= Qt::ItemIsDragEnabled;
    return result;
}

QVariant NodeLibraryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    Q_UNUSED(section)
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Node");
    return QVariant();
}

Qt::DropActions NodeLibraryModel::supportedDragActions() const
{
    return Qt::CopyAction;
}

QStringList NodeLibraryModel::mimeTypes() const
{
    return {QString::fromLatin1(NodeLibraryWidget::NodeIdMime)};
}

QMimeData* NodeLibraryModel::mimeData(const QModelIndexList& indexes) const
{
    QList<QByteArray> ids;
    for (const QModelIndex& index : indexes) {
        if (!index.isValid())
            continue;
        const NodeElement* element = static_cast<NodeElement*>(index.internalPointer());
        if (!element->nodeId.isEmpty())
            ids.append(element->nodeId);
    }
    // The count is taken after categories are filtered out: two kinds and one category selected
    // give a count of 2. The header takes 8 + 4 bytes, and each id adds a 4-byte length before its
    // own bytes.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << qint64(QCoreApplication::applicationPid()) << qint32(ids.size());
    for (const QByteArray& id : qAsConst(ids))
        stream << id;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(NodeLibraryWidget::NodeIdMime), bytes);
    return mime;
}

QModelIndex NodeLibraryModel::indexForCategory(const QList<QByteArray>& path) const
{
    if (path.isEmpty())
        return QModelIndex();
    NodeElement* element = m_root;
    for (const QByteArray& id : path) {
        element = element->findChildElement(id);
        if (!element)
            return QModelIndex();
    }
    return createIndex(element->row, 0, element);
}

DragTree::DragTree(QWidget* parent) : QTreeView(parent) {}

void DragTree::startDrag(Qt::DropActions supportedActions)
{
    QTreeView::startDrag(supportedActions);
    // The base call returns once the drag is over. Clearing earlier would empty the selection that
    // the drag is built from.
    clearSelection();
}

struct NodeLibraryWidget::Impl
{
    NodeLibraryWidget* owner = nullptr;
    NodeLibraryModel* model = nullptr;
    DragTree* tree = nullptr;
};

NodeLibraryWidget::NodeLibraryWidget(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>())
{
    d->owner = this;
    // A view does not own its model and no parent is given here, so the destructor deletes it.
    d->model = new NodeLibraryModel;
    d->tree = new DragTree;
    d->tree->header()->hide();
    d->tree->setModel(d->model);
    d->tree->setDragDropMode(QAbstractItemView::DragOnly);
    d->tree->expand(d->model->indexForCategory({NodeInformation::NodeCategoryIds::Brush}));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->tree);
}

NodeLibraryWidget::~NodeLibraryWidget()
{
    // The tree goes with the widget; it must not outlive its model.
    delete d->tree;
    delete d->model;
}

NodeLibraryModel* NodeLibraryWidget::model() const
{
    return d->model;
}

DragTree* NodeLibraryWidget::tree() const
{
    return d->tree;
}

} // namespace krel
