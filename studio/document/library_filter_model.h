#pragma once
// A filter over a library item model: only items of the allowed type ids
// (all, when none are given) and not in the block list, with the folders
// that lead to them.
//
// Threading: GUI thread only.

#include "studio/parameters/graph_address.h"

#include <QByteArray>
#include <QSortFilterProxyModel>
#include <QVector>

namespace krel {

class LibraryFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit LibraryFilterModel(QObject* parent = nullptr);

    void setLimitTypes(const QVector<QByteArray>& types);
    void setBlockList(const QVector<GraphAddress>& blocked);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QVector<QByteArray> m_types;
    QVector<GraphAddress> m_blocked;
};

} // namespace krel
