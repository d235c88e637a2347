/*
 * Presents the undo manager's stack to a view as a flat, one-column list. The manager is looked up
 * once, in the constructor, and its signals drive the model: a change, a change of graph and an
 * added record each cause a full reset, after which views ask for the rows again. No rows are kept
 * here; they are read from the manager on demand.
 */
#include "plugins/standard/panels/undo_model.h"
#include "studio/commands/undo_manager.h"

#include "studio/gui/krel_core.h"
#include "studio/graph/graph.h"
#include "studio/graph/undo.h"

#include <QColor>

#include <algorithm>

namespace krel::standard {

UndoModel::UndoModel(QObject* parent) : QAbstractItemModel(parent)
{
    m_undo = UndoManager::current();
    if (!m_undo)
        return;
    connect(m_undo, &UndoManager::changed, this, &UndoModel::changed);
    connect(m_undo, &UndoManager::graphChanged, this, &UndoModel::graphChanged);
    connect(m_undo, &UndoManager::addedToStack, this, &UndoModel::addedToStack);
    connect(m_undo, &UndoManager::removedFromStack, this, &UndoModel::removedFromStack);
}

QModelIndex UndoModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= rowCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex UndoModel::parent(const QModelIndex& child) const
{
    Q_UNUSED(child)
    return QModelIndex();
}

int UndoModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // The extra row is "Current": three records give rows 0 to 3, and without a manager that
    // single row remains.
    return (m_undo ? std::max(m_undo->size(), 0) : 0) + 1;
}

int UndoModel::columnCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent)
    return 1;
}

QVariant UndoModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid())
        return QVariant();
    const int row = index.row();
    const int count = m_undo ? std::max(m_undo->size(), 0) : 0;
    // Row equal to count passes, being "Current". Below that test the row is less than count, so
    // count is above zero and m_undo cannot be null at undoAtIndex.
    if (row < 0 || row > count)
        return QVariant();
    if (role == Qt::DisplayRole) {
        if (row == count)
            return QStringLiteral("Current");
        Undo* undo = m_undo->undoAtIndex(row);
        return undo ? QVariant(undo->name()) : QVariant();
    }
    if (role == Qt::ForegroundRole) {
        // With three records and index 1, rows 0 and 1 are white, 2 and 3 grey.
        const int applied = m_undo ? m_undo->index() : -1;
        return row > applied ? QColor(Qt::gray) : QColor(Qt::white);
    }
    return QVariant();
}

int UndoModel::currentRow() const
{
    if (!m_undo || !m_undo->currentStack())
        return -1;
    const int row = m_undo->index();
    return row >= 0 && row < rowCount() ? row : -1;
}

void UndoModel::changed()
{
    beginResetModel();
    endResetModel();
}

void UndoModel::graphChanged(krel::GraphPtr graph)
{
    Q_UNUSED(graph)
    beginResetModel();
    endResetModel();
}

void UndoModel::addedToStack(krel::UndoPtr undo)
{
    Q_UNUSED(undo)
    beginResetModel();
    endResetModel();
}

void UndoModel::removedFromStack(krel::UndoPtr undo)
{
    Q_UNUSED(undo)
}

} // namespace krel::standard
