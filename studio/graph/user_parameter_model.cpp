/*
 * Shows one node's user parameters as a table of names and types, without a copy of its own:
 * counts, names and types are asked of the node on each call. setNode() registers the model as a
 * listener on the node, and receiveEvent() turns the node's events into model resets or a data
 * change. Adding and removing go to the node, and the rows are refreshed by the events that answer
 * them.
 */
#include "studio/graph/user_parameter_model.h"

#include "studio/parameters/event_code.h"
#include "studio/graph/node.h"
#include "studio/parameters/parameter.h"
#include "studio/parameters/parameter_factory.h"

namespace krel {

struct UserParameterModel::Impl
{
    Node* node = nullptr;
};

UserParameterModel::UserParameterModel() : QAbstractItemModel(nullptr), d(new Impl) {}

UserParameterModel::~UserParameterModel()
{
    // The node may outlive the model and must not keep a listener that is gone.
    if (d->node)
        d->node->removeEventListener(this);
}

void UserParameterModel::setNode(Node* node)
{
    // Setting the same node again neither resets the views nor registers the listener a second
    // time.
    if (node == d->node)
        return;
    // The swap happens inside the reset, so views drop their old indices and ask again against the
    // new node.
    beginResetModel();
    if (d->node)
        d->node->removeEventListener(this);
    d->node = node;
    if (node)
        node->addEventListener(this, QByteArrayLiteral("UserParameterModel"));
    endResetModel();
}

Node* UserParameterModel::node() const
{
    return d->node;
}

Parameter* UserParameterModel::parameterAtIndex(const QModelIndex& index) const
{
    if (!index.isValid() || !d->node)
        return nullptr;
    // The row is checked against the present count, since an index held by a caller may be older
    // than the last removal.
    if (index.row() < 0 || index.row() >= d->node->userParameterCount())
        return nullptr;
    return d->node->userParameterAtIndex(index.row());
}

unsigned int UserParameterModel::addParameter(Parameter* parameter)
{
    if (!parameter || !d->node)
        return 0;
    // No rows are announced here; receiveEvent() does that on UserParameterAdded.
    return d->node->addUserParameter(parameter);
}

void UserParameterModel::removeParameter(Parameter* parameter)
{
    if (parameter && d->node)
        d->node->removeUserParameter(parameter);
}

void UserParameterModel::removeParameter(const QModelIndex& index)
{
    if (Parameter* p = parameterAtIndex(index))
        removeParameter(p);
}

QModelIndex UserParameterModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!d->node || (parent.isValid() && parent.column() != 0))
        return QModelIndex();
    // Rows and columns outside the table get no index.
    if (row < 0 || row >= d->node->userParameterCount() || column < 0 || column >= 2)
        return QModelIndex();
    // The parameter pointer is stored in the index, but parameterAtIndex() looks the parameter up
    // by row, so an outdated index does not lead it to a freed one.
    return createIndex(row, column, d->node->userParameterAtIndex(row));
}

QModelIndex UserParameterModel::parent(const QModelIndex& index) const
{
    Q_UNUSED(index)
    return QModelIndex();
}

int UserParameterModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent has no rows, which keeps the table flat.
    if (!d->node || parent.isValid())
        return 0;
    return d->node->userParameterCount();
}

int UserParameterModel::columnCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent)
    return 2;
}

QVariant UserParameterModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !d->node || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    Parameter* p = parameterAtIndex(index);
    if (!p)
        return QVariant();
    // The name comes from the node by parameter id, the type from the parameter itself.
    if (index.column() == 0)
        return d->node->parameterData(p->id(), Parameter::NameRole);
    if (index.column() == 1)
        return ParameterFactory::nameForType(p->parameterType());
    return QVariant();
}

QVariant UserParameterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    return section == 1 ? QStringLiteral("Type") : QStringLiteral("Name");
}

Qt::ItemFlags UserParameterModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the empty area of a view, so drops are accepted there too.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return QAbstractItemModel::flags(index) | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

void UserParameterModel::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(sender)
    Q_UNUSED(b)
    switch (code) {
    case ModelWillBeDestroyed:
        if (d->node) {
            beginResetModel();
            // The node can still be called at this point, so the listener is taken off properly.
            d->node->removeEventListener(this);
            d->node = nullptr;
            endResetModel();
        }
        break;
    case ModelDeleted:
        // A node deleted without announcing it first: its dispatcher is
        // going away, so only the pointer is dropped.
        if (d->node) {
            beginResetModel();
            d->node = nullptr;
            endResetModel();
        }
        break;
    case UserParameterAdded:
    case UserParameterRemoved:
        // The event does not say in advance which row changes, as row insertion or removal would
        // need, so the whole model is reset. Views lose their selection and persistent indices by
        // it.
        beginResetModel();
        endResetModel();
        break;
    case ParameterDataChanged: {
        if (!d->node || !a)
            break;
        // For this event `a` points to the id of the changed parameter.
        const unsigned int id = *static_cast<const unsigned int*>(a);
        const int rows = d->node->userParameterCount();
        for (int row = 0; row < rows; ++row) {
            Parameter* p = d->node->userParameterAtIndex(row);
            if (p && p->id() == id) {
                // Just the name cell is announced. An id that matches no user parameter finds no
                // row, and nothing is emitted.
                const QModelIndex cell = index(row, 0);
                emit dataChanged(cell, cell);
            }
        }
        break;
    }
    default:
        break;
    }
}

} // namespace krel
