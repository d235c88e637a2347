#pragma once
// A small top-level window that lists the nodes of one graph, filtered by
// allowed node types and blocked addresses, and reports the node the user
// selects. The list follows its graph: a node added or removed while the
// window is open resets it, so no row outlives its node.
//
// Ownership: the picker is made without parent and deletes itself when it
// closes; hold it only through a guarded pointer.
//
// Threading: GUI thread only.

#include "studio/core/event_dispatcher.h"
#include "studio/parameters/graph_address.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QSortFilterProxyModel>
#include <QVector>
#include <QWidget>

#include <memory>

class QPushButton;
class QTreeView;

namespace krel {

class Graph;
class Node;

// One row per node of the graph, two columns (name, type id); an index's
// internal pointer is its node.
class GraphPickerModel : public QAbstractItemModel, public IEventListener
{
    Q_OBJECT
public:
    explicit GraphPickerModel(Graph* graph);
    ~GraphPickerModel() override;

    Graph* graph() const;
    Node* nodeForIndex(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order) override;
    // Nodes added or removed reset the rows; the graph going away empties
    // them.
    void receiveEvent(int code, void* sender, void* a, void* b) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Hides nodes whose type id is not among the limit types (none: every
// type passes) and nodes whose address is blocked.
class GraphFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit GraphFilterModel(QObject* parent = nullptr);

    // Set both before the source model is attached: neither re-runs the
    // filter.
    void setLimitTypes(const QVector<QByteArray>& types);
    void setBlockList(const QVector<GraphAddress>& blocked);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QVector<QByteArray> m_types;
    QVector<GraphAddress> m_blocked;
};

class GraphPicker : public QWidget
{
    Q_OBJECT
public:
    GraphPicker(Graph* graph, const QVector<QByteArray>& allowedTypes, const QVector<GraphAddress>& blocked,
                QWidget* parent = nullptr);
    ~GraphPicker() override;

    QTreeView* view() const;
    QPushButton* selectButton() const;
    QPushButton* cancelButton() const;

public slots:
    // Reports the current row's node; the owner closes the picker.
    void selectPressed();
    void cancelPressed();
    void selectionChanged(const QModelIndex& current, const QModelIndex& previous);

signals:
    void picked(krel::Node* node);
    void cancelled();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
