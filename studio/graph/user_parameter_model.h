#pragma once
// A flat two-column item model (name, type) over the user parameters of one
// node, in the node's order. Rows follow the node's own events, so changes
// made through the node directly show up as well.
//
// Threading: GUI thread only.


#include "studio/core/event_dispatcher.h"
#include <QAbstractItemModel>

#include <memory>

namespace krel {

class Node;
class Parameter;

// Declares no signals or slots of its own, so it needs no meta-object
// beyond the item model's.
class UserParameterModel : public QAbstractItemModel, public IEventListener
{
public:
    UserParameterModel();
    ~UserParameterModel() override;

    void setNode(Node* node);
    Node* node() const;
    Parameter* parameterAtIndex(const QModelIndex& index) const;
    // Returns the id the node gives the parameter; 0 for a null parameter
    // or without a node.
    unsigned int addParameter(Parameter* parameter);
    // The node forgets the parameter; it is not deleted.
    void removeParameter(Parameter* parameter);
    void removeParameter(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void receiveEvent(int code, void* sender, void* a, void* b) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
