/*
 * Decides row by row which library items a view shows: both setters store their list and refilter,
 * and a row passes when its item is not blocked and its type is allowed.
 */
#include "studio/document/library_filter_model.h"

#include "studio/document/library_item.h"

namespace krel {

LibraryFilterModel::LibraryFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    // A row that fails the test stays visible while a row below it passes.
    setRecursiveFilteringEnabled(true);
}

void LibraryFilterModel::setLimitTypes(const QVector<QByteArray>& types)
{
    m_types = types;
    invalidateFilter();
}

void LibraryFilterModel::setBlockList(const QVector<GraphAddress>& blocked)
{
    m_blocked = blocked;
    invalidateFilter();
}

bool LibraryFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!sourceModel())
        return false;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    // The source model must keep LibraryItem pointers in its indexes, as this cast is unchecked.
    auto* item = static_cast<LibraryItem*>(index.internalPointer());
    if (!index.isValid() || !item)
        return false;
    if (m_blocked.contains(item->address()))
        return false;
    return m_types.isEmpty() || m_types.contains(item->type());
}

} // namespace krel
