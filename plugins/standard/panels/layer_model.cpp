/*
 * Presents the layer tree of a scene as a Qt item model. Indexes carry Layer pointers, so the
 * model keeps no tree of its own and asks the scene and its layers for rows and parents. Edits and
 * drops change the layers, whose events come back through receiveEvent() and are turned into the
 * notifications that views expect. The columns are the name, one preview per channel and three
 * state columns, so a change in the number of channels moves the last three. Previews are
 * repainted with a delay, after a cache has reported that it is clean.
 */
#include "plugins/standard/panels/layer_model.h"

#include "studio/commands/layer_order_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/document/scene.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/graph/node_drag.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/parameter.h"

#include <QColor>
#include <QCoreApplication>
#include <QDataStream>
#include <QUuid>
#include <QMimeData>
#include <QSize>
#include <QUrl>

#include <algorithm>

namespace krel::standard {

namespace {

const QByteArray kLayerModelKey = QByteArrayLiteral("LayerModel");

QString nodeMimeType() { return QString::fromLatin1(Node::NodeMime); }
QString itemMimeType() { return QString::fromLatin1(LibraryItem::LibraryItemMime); }

Library* openLibrary() { return KrelCore::instance() ? core::library() : nullptr; }

// True when the payload is whole: this process's id, a sane count and that
// many node ids. Only then may a drop change anything; a damaged payload
// and one of another process are refused as a whole.
bool layerPayloadIsWhole(const QByteArray& payload)
{
    QDataStream in(payload);
    qint64 pid = 0;
    qint32 count = 0;
    in >> pid >> count;
    if (in.status() != QDataStream::Ok || pid != qint64(QCoreApplication::applicationPid()) || count < 0)
        return false;
    // A node id takes 16 bytes.
    if (qint64(count) * 16 > qint64(payload.size()))
        return false;
    // The size test above counts the 12 header bytes as well, so it cannot prove that each id is
    // present. Three ids need 48 bytes: a payload of 50 passes that test, but only 38 bytes follow
    // the header and reading the third id fails here.
    for (qint32 i = 0; i < count; ++i) {
        QUuid id;
        in >> id;
        if (in.status() != QDataStream::Ok)
            return false;
    }
    return true;
}

// The attribute bit, not the C++ type, decides whether the cast is made. A null node or one
// without the bit gives null.
Layer* asLayer(Node* node)
{
    return node && (node->attributes() & Node::LayerAttribute) ? static_cast<Layer*>(node) : nullptr;
}

// The layer that sent an event: senders are parameter models.
Layer* senderLayer(void* sender)
{
    // An untyped pointer must first be cast back to the type it was passed as. Only then can
    // dynamic_cast find the Node; a direct cast to Layer could yield a wrong address where a class
    // has several bases.
    auto* model = static_cast<AbstractParameterModel*>(sender);
    return asLayer(dynamic_cast<Node*>(model));
}

} // namespace

LayerModel::LayerModel(QObject* parent) : QAbstractItemModel(parent)
{
    m_thumbnailTimer.setSingleShot(true);
    connect(&m_thumbnailTimer, &QTimer::timeout, this, &LayerModel::thumbnailTimeout);
    // Starting the mark at construction makes thumbnailTimeout() repaint only what was evaluated
    // later.
    m_lastThumbnailTime = QDateTime::currentDateTime();
}

// Without this the scene, its layers and the cache would keep a pointer to a deleted model. If the
// scene went first, receiveEvent() has already cleared m_scene and nothing is left to do.
LayerModel::~LayerModel() { listenTo(false); }

// Adds or removes this model as a listener of the scene, its layers and the scene cache. Both
// directions walk the nodes the scene holds at that moment, so layers that join or leave in
// between are handled one at a time in receiveEvent().
void LayerModel::listenTo(bool on)
{
    if (!m_scene)
        return;
    QList<Node*> nodes = m_scene->nodes();
    if (on) {
        m_scene->addEventListener(this, kLayerModelKey);
        for (Node* node : qAsConst(nodes))
            if (asLayer(node))
                node->addEventListener(this, kLayerModelKey);
        if (m_sceneCache)
            m_sceneCache->addEventListener(this, kLayerModelKey);
    } else {
        m_scene->removeEventListener(this);
        for (Node* node : qAsConst(nodes))
            if (asLayer(node))
                node->removeEventListener(this);
        if (m_sceneCache)
            m_sceneCache->removeEventListener(this);
    }
}

void LayerModel::setSceneGraph(Scene* scene)
{
    // The old scene has to be left before the members are overwritten, since listenTo() works on
    // m_scene and m_sceneCache.
    listenTo(false);
    m_scene = scene;
    m_sceneCache = nullptr;
    m_cacheSender = nullptr;
    if (m_scene) {
        m_channelCount = m_scene->channelCount();
        // Without the application (tools, benchmarks) there are no caches.
        KrelCore* app = KrelCore::instance();
        if (app && core::cacheManager())
            m_sceneCache = dynamic_cast<SceneCache*>(core::cacheManager()->cacheForNode(m_scene, true, true));
        // The address is converted now, while the cache is whole, so that receiveEvent() can
        // recognise it as a sender without converting a pointer to an object that is being torn
        // down.
        m_cacheSender = static_cast<AbstractParameterModel*>(m_sceneCache);
        listenTo(true);
    }
    beginResetModel();
    endResetModel();
    emit sceneChanged();
}

QModelIndex LayerModel::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex() tests the row and column against rowCount() and columnCount(), so a negative or
    // too large layer index gives an invalid index. indexForLayer() relies on this.
    if (!m_scene || !hasIndex(row, column, parent))
        return QModelIndex();
    Layer* parentLayer = layerForIndex(parent);
    Layer* layer = parentLayer ? parentLayer->childAtIndex(row) : m_scene->rootLayerAtIndex(row);
    return layer ? createIndex(row, column, layer) : QModelIndex();
}

QModelIndex LayerModel::parent(const QModelIndex& index) const
{
    Layer* layer = layerForIndex(index);
    Layer* parentLayer = layer ? layer->parentLayer() : nullptr;
    if (!parentLayer)
        return QModelIndex();
    // Parents are named by column 0, matching rowCount(), which gives children to that column
    // only.
    return createIndex(parentLayer->index(), 0, parentLayer);
}

int LayerModel::rowCount(const QModelIndex& parent) const
{
    // An invalid parent has column -1, passes this test and stands for the root of the tree.
    if (!m_scene || parent.column() > 0)
        return 0;
    if (Layer* layer = layerForIndex(parent))
        return layer->childCount();
    return m_scene->rootLayerCount();
}

// The four extra columns are the name and three states. With 4 channels there are 8 columns: the
// name at 0, previews at 1 to 4, the lock at 5, visibility at 6 and bolts at 7.
int LayerModel::columnCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent)
    return m_channelCount + 4;
}

QVariant LayerModel::data(const QModelIndex& index, int role) const
{
    Layer* layer = layerForIndex(index);
    if (!layer || !m_scene)
        return QVariant();
    const int column = index.column();
    const int n = m_channelCount;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == 0)
            return layer->name();
        if (column == n + 1)
            return layer->isLocked();
        if (column == n + 2)
            return int(layer->visibilty());
        // The value is inverted: the isolated layer gives false and the others give true.
        if (column == n + 3)
            return m_scene->isolatedLayer() != layer;
        return QVariant();
    case Qt::ToolTipRole:
        if (column == 0)
            return layer->name();
        if (column >= 1 && column <= n)
            return QStringLiteral("Preview");
        if (column == n + 1)
            return QStringLiteral("Locked");
        if (column == n + 2)
            return QStringLiteral("Hidden");
        if (column == n + 3)
            return QStringLiteral("Bolts");
        return QVariant();
    case Qt::ForegroundRole:
        // The name is white when this lookup finds a render node and grey when it does not, which
        // is why LayerRenderNodeChanged repaints the name cell.
        if (column == 0)
            return layer->renderNode(7) ? QColor(Qt::white) : QColor(170, 170, 170);
        return QVariant();
    case Qt::SizeHintRole: return QSize(32, 32);
    default: return QVariant();
    }
}

// Accepts edits of the name, lock and visibility columns and refuses the previews and the last
// column. An accepted value emits dataChanged even when it equals the stored one, and
// receiveEvent() uses this to repaint a cell.
bool LayerModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Layer* layer = layerForIndex(index);
    if (!layer || role != Qt::EditRole)
        return false;
    const int column = index.column();
    // A value equal to the stored one is not written again: the layer would
    // report it as a change, which comes back here through the scene.
    if (column == 0) {
        // A layer keeps a name to be found by: an emptied editor leaves the
        // old one, as the rename prompt does.
        const QString name = value.toString();
        if (name.isEmpty())
            return false;
        if (layer->name() != name)
            layer->setName(name);
    } else if (column == m_channelCount + 1) {
        if (layer->isLocked() != value.toBool())
            layer->setIsLocked(value.toBool());
    } else if (column == m_channelCount + 2) {
        if (int(layer->visibilty()) != value.toInt())
            layer->setVisibility(Layer::LayerVisibility(value.toInt()));
    } else {
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

QVariant LayerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const int n = m_channelCount;
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal) {
        if (section == 0)
            return translateString("krel.panel.layer.column.name");
        if (section == n + 3)
            return QStringLiteral("Bolts");
        return QString();
    }
    if (role == Qt::ToolTipRole) {
        if (section == 0)
            return QStringLiteral("Layer Name");
        if (section >= 1 && section <= n)
            return QStringLiteral("Channel %1 Preview").arg(section);
        if (section == n + 1)
            return QStringLiteral("Locked");
        if (section == n + 2)
            return QStringLiteral("Visibility");
        if (section == n + 3)
            return QStringLiteral("Bolts");
        return QString();
    }
    return QVariant();
}

Qt::ItemFlags LayerModel::flags(const QModelIndex& index) const
{
    // The invalid index is the empty area outside the rows. Accepting drops there lets layers be
    // dropped at the top level.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = QAbstractItemModel::flags(index) | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

Qt::DropActions LayerModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

// Drags are offered as copies although a drop within the tree moves the layers. After a move
// action Qt's item views remove the dragged rows themselves, which would come on top of the move
// made by dropLayers().
Qt::DropActions LayerModel::supportedDragActions() const { return Qt::CopyAction; }

QStringList LayerModel::mimeTypes() const { return {nodeMimeType(), itemMimeType()}; }

QMimeData* LayerModel::mimeData(const QModelIndexList& indexes) const
{
    QList<Node*> layers;
    // A selected row can supply one index per column, so with 8 columns the same layer could come
    // up 8 times. It is listed once.
    for (const QModelIndex& index : indexes)
        if (Layer* layer = layerForIndex(index))
            if (!layers.contains(layer))
                layers.append(layer);
    auto* data = new QMimeData();
    data->setData(nodeMimeType(), NodeDrag::encode(layers));
    return data;
}

bool LayerModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                 const QModelIndex& parent) const
{
    // Images and addresses are not among the mimeTypes(), which is what the base class goes by, so
    // they have to be let through here.
    if (data && (data->hasImage() || data->hasUrls()))
        return true;
    return QAbstractItemModel::canDropMimeData(data, action, row, column, parent);
}

bool LayerModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                              const QModelIndex& parent)
{
    Q_UNUSED(action)
    Q_UNUSED(column)
    if (!data)
        return false;
    // The formats are tried in a fixed order: data that offers both layers and addresses is
    // handled as layers. False means that the drop was refused, while true may also mean that
    // there was nothing to do.
    if (data->hasFormat(nodeMimeType()))
        return dropLayers(data->data(nodeMimeType()), row, parent);
    if (data->hasFormat(itemMimeType())) {
        Library* library = openLibrary();
        QList<LibraryItem*> items;
        // Items are named by id and looked up in the open library; a payload
        // of another process, or one that cannot be read, is refused.
        if (!library || !library->readItemPayload(data->data(itemMimeType()), &items))
            return false;
        // A list holding only nulls becomes empty here, so nothing is added although the drop
        // counts as accepted.
        items.removeAll(nullptr);
        if (!items.isEmpty())
            GraphUtils::addItemsToScene(items, nullptr, nullptr);
        return true;
    }
    if (data->hasUrls()) {
        Library* library = openLibrary();
        if (!library)
            return true;
        // File addresses become plain paths and other addresses stay in URL form. The files enter
        // the library's root folder first, and only the resulting items are added to the scene.
        const QStringList paths = QUrl::toStringList(data->urls(), QUrl::PreferLocalFile);
        const QList<LibraryItem*> items = library->importFiles(paths, library->rootFolder());
        if (!items.isEmpty())
            GraphUtils::addItemsToScene(items, nullptr, nullptr);
        return true;
    }
    return true;
}

// Moves the dragged layers under the given parent as one undo step. The payload is checked before
// anything else, so a refused drop leaves no undo record and no partial move.
bool LayerModel::dropLayers(const QByteArray& payload, int row, const QModelIndex& parent)
{
    if (!layerPayloadIsWhole(payload))
        return false;
    if (!m_scene)
        return true;
    Layer* target = layerForIndex(parent);
    // Qt passes -1 when the drop is on an item or in empty space and not between two rows. On a
    // layer the insertion then starts at row 0 of its children; in empty space it starts after the
    // last root layer.
    if (row == -1)
        row = parent.isValid() ? 0 : rowCount(parent);
    // The payload's node ids are matched against the scene's live nodes.
    QList<Layer*> layers;
    for (Node* node : NodeDrag::decode(payload, true, m_scene->nodes()))
        if (Layer* layer = asLayer(node))
            layers.append(layer);
    // Sorting by index makes the moves follow the order in the tree and not the order in which the
    // payload lists the layers.
    std::stable_sort(layers.begin(), layers.end(), [](Layer* a, Layer* b) { return a->index() < b->index(); });

    // The target is recorded together with the moved layers, since its children change too.
    QList<Layer*> recorded = layers;
    if (target)
        recorded.append(target);
    UndoManager* undo = UndoManager::current();
    // The capture has to start before the first move, while the layers still have their old order,
    // and to end after the last one.
    if (undo)
        undo->startCapture(new LayerOrderUndo(recorded));
    for (Layer* layer : qAsConst(layers)) {
        // A layer dropped onto itself or into its own family keeps its
        // place; the others still move.
        if (layer == target || (target && target->hasParentLayer(layer)))
            continue;
        if (row >= layer->index() && layer->parentLayer() == target)
            --row;
        if (layer->parentLayer() == target)
            m_scene->moveLayerToIndex(layer, row);
        else
            layer->setParentLayer(target, row);
        // The next layer is placed after this one, which keeps a dragged group together.
        ++row;
    }
    if (undo)
        undo->endCapture();
    if (target)
        emit parentSet(indexForLayer(target));
    emit layersDropped();
    emit sceneChanged();
    return true;
}

// Turns events into model notifications. The meaning of a and b depends on the code, so each case
// casts them for itself. Changes of rows arrive as a pair of events: the first makes Qt's begin
// call and sets a flag, and the second makes the end call only if that flag is set, so an end
// never comes without its begin.
void LayerModel::receiveEvent(int code, void* sender, void* a, void* b)
{
    if (!m_scene)
        return;
    const int n = m_channelCount;
    switch (code) {
    case NameChanged:
        if (Layer* layer = senderLayer(sender)) {
            const QModelIndex at = indexForLayer(layer);
            emit dataChanged(at, at);
        }
        break;
    case BoltAdded:
    case BoltRemoved:
    case LayerNodeSelected:
    case LayerNodeDeselected:
        if (Layer* layer = senderLayer(sender)) {
            const QModelIndex at = indexForLayer(layer).siblingAtColumn(n + 3);
            emit dataChanged(at, at);
        }
        break;
    case NodeParameterValueChanged: {
        Layer* layer = asLayer(static_cast<Node*>(b));
        auto* parameter = static_cast<Parameter*>(a);
        if (!layer || !parameter)
            break;
        const QModelIndex at = indexForLayer(layer);
        // The layer already holds the new value, so setData() writes nothing and only announces
        // the changed cell. This is what stops the event from causing another one.
        if (parameter->id() == Layer::VisibilityParameter)
            setData(at.siblingAtColumn(n + 2), int(layer->visibilty()), Qt::EditRole);
        else if (parameter->id() == Layer::LockedParameter)
            setData(at.siblingAtColumn(n + 1), layer->isLocked(), Qt::EditRole);
        break;
    }
    case ChildRelationshipWillBeAdded: {
        auto* parentLayer = static_cast<Layer*>(a);
        auto* layer = static_cast<Layer*>(b);
        // Clearing the flag first keeps an early break from leaving an old value for
        // ChildRelationshipAdded to act on.
        m_inserting = false;
        if (!layer)
            break;
        // Listening starts even when no row can be announced, so that later changes of the layer
        // still arrive.
        layer->addEventListener(this, kLayerModelKey);
        if (layer->index() >= 0) {
            // A null parent gives an invalid index, which means the top level. The layer already
            // carries the row it is about to take.
            beginInsertRows(indexForLayer(parentLayer), layer->index(), layer->index());
            m_inserting = true;
        }
        break;
    }
    case ChildRelationshipAdded:
        if (m_inserting) {
            m_inserting = false;
            endInsertRows();
        }
        break;
    case ChildRelationshipWillBeRemoved: {
        auto* parentLayer = static_cast<Layer*>(a);
        auto* layer = static_cast<Layer*>(b);
        m_removingRows = false;
        if (!layer)
            break;
        // Undoes the registration made when the layer was added, also when it has no row to
        // remove.
        layer->removeEventListener(this);
        if (layer->index() >= 0) {
            beginRemoveRows(indexForLayer(parentLayer), layer->index(), layer->index());
            m_removingRows = true;
        }
        break;
    }
    case ChildRelationshipRemoved:
        if (m_removingRows) {
            m_removingRows = false;
            endRemoveRows();
        }
        break;
    case LayerWillMove: {
        auto* layer = static_cast<Layer*>(a);
        m_moving = false;
        if (!layer || !b)
            break;
        const int to = *static_cast<qint32*>(b);
        const int from = layer->index();
        const QModelIndex p = indexForLayer(layer).parent();
        // Qt wants the row before which the layer is inserted, counted before the move. A move
        // from 1 to 3 therefore passes 4, while one from 3 to 1 passes 1. The call returns false
        // when nothing would change, as from 2 to 2, and then endMoveRows() must not follow.
        m_moving = beginMoveRows(p, from, from, p, to > from ? to + 1 : to);
        break;
    }
    case LayerMoved:
        if (m_moving) {
            m_moving = false;
            endMoveRows();
        }
        break;
    case LayerRenderNodeChanged:
        if (auto* layer = static_cast<Layer*>(a)) {
            const QModelIndex at = indexForLayer(layer);
            emit dataChanged(at, at);
        }
        break;
    case ChannelAdded:
    case ChannelRemoved: {
        // A channel adds or takes away a column and shifts the state columns after it, so the
        // whole model is reset.
        beginResetModel();
        // A removed channel is announced while the scene still lists it.
        int count = 0;
        // The departing channel is recognised by its address, which is why the loop takes
        // references. With 3 channels listed and one of them leaving, the count is 2.
        for (const SceneChannel& channel : m_scene->channels())
            if (code != ChannelRemoved || &channel != a)
                ++count;
        m_channelCount = count;
        endResetModel();
        break;
    }
    // Starting a running timer again restarts its 2 seconds, so a burst of these events leads to
    // one repaint after the last of them.
    case CacheClean: m_thumbnailTimer.start(2000); break;
    case ModelWillBeDestroyed:
    case CacheDeleted:
        // A cache going away is forgotten at once (it is already being torn
        // down); the scene going away empties the model.
        if (m_sceneCache && sender == m_cacheSender) {
            m_sceneCache = nullptr;
            m_cacheSender = nullptr;
            m_thumbnailTimer.stop();
        } else if (code == ModelWillBeDestroyed && sender == static_cast<AbstractParameterModel*>(m_scene)) {
            // This still walks the scene's nodes to stop listening, so it depends on the event
            // arriving while they exist.
            setSceneGraph(nullptr);
        }
        break;
    default: break;
    }
}

void LayerModel::thumbnailTimeout()
{
    if (!m_sceneCache)
        return;
    // The rows repaint with their previews made anew; previews of rows out
    // of sight are made when they come into view.
    for (LayerCache* cache : m_sceneCache->layers()) {
        // A cache evaluated no later than the previous pass needs no new repaint.
        if (!cache || m_lastThumbnailTime >= cache->lastEvaluationTime())
            continue;
        const QModelIndex at = indexForLayer(cache->layerNode());
        // Only the preview cells are announced, columns 1 to m_channelCount. Without channels that
        // range would run backwards, hence the test.
        if (at.isValid() && m_channelCount > 0)
            emit dataChanged(at.siblingAtColumn(1), at.siblingAtColumn(m_channelCount));
    }
    // Moves the mark forward so that the next pass considers only later evaluations.
    m_lastThumbnailTime = QDateTime::currentDateTime();
}

// Builds the index from the top down: the parent's index comes first, by recursion, and then the
// row within it. If an ancestor has no valid row, the layer has none either.
QModelIndex LayerModel::indexForLayer(Layer* layer) const
{
    if (!layer || !m_scene)
        return QModelIndex();
    Layer* parentLayer = layer->parentLayer();
    const QModelIndex parentIndex = parentLayer ? indexForLayer(parentLayer) : QModelIndex();
    if (parentLayer && !parentIndex.isValid())
        return QModelIndex();
    // While the tree changes a layer may already carry the index it is about
    // to take; only the row that holds it names it.
    const QModelIndex found = index(layer->index(), 0, parentIndex);
    // If a layer is about to take index 2 while row 2 still holds its neighbour, the pointers
    // differ and the result is invalid instead of naming the neighbour.
    return layerForIndex(found) == layer ? found : QModelIndex();
}

Layer* LayerModel::layerForIndex(const QModelIndex& index) const
{
    // Comparing the model keeps out indexes of other models, such as a proxy, whose internal
    // pointer need not be a Layer.
    return index.isValid() && index.model() == this ? static_cast<Layer*>(index.internalPointer()) : nullptr;
}

bool LayerModel::layerIsExpanded(Layer* layer)
{
    // The state is kept in the layer itself and so survives a reset of the model. A layer with
    // nothing stored counts as expanded, a null layer as collapsed.
    return layer && layer->variable(Layer::ExpandedVariable, true).toBool();
}

void LayerModel::setLayerIsExpanded(Layer* layer, bool expanded)
{
    if (layer)
        layer->setVariable(Layer::ExpandedVariable, expanded);
}

} // namespace krel::standard
