#pragma once
// Lists a node's user parameters, adds parameters of every type that has a
// definition editor, removes them, and shows the editor of the selected
// one. Edits go straight to the node; there is no Accept. The window is
// application-modal and deleted when closed.
//
// Threading: GUI thread only.


#include "studio/core/event_dispatcher.h"
#include <QModelIndex>
#include <QWidget>

#include <memory>

class QMenu;
class QPushButton;
class QTreeView;

namespace krel {

class Node;
class UserParameterModel;

class UserParameterDialog : public QWidget, public IEventListener
{
    Q_OBJECT
public:
    explicit UserParameterDialog(Node* node, QWidget* parent = nullptr);
    ~UserParameterDialog() override;

    void setNode(Node* node);
    Node* node() const;
    void clearParameter();

    QTreeView* view() const;
    UserParameterModel* model() const;
    QPushButton* addButton() const;
    QPushButton* removeButton() const;
    QWidget* editorPanel() const;

    void receiveEvent(int code, void* sender, void* a, void* b) override;

    // Fills the Add menu: one entry per data type that has an editor, in
    // the factory's order, each carrying its type.
    void fillAddMenu(QMenu* menu) const;
    // What choosing an entry does: a new parameter of the type on the node.
    void addParameterOfType(int type);

public slots:
    void addClicked();
    void removeClicked();
    void currentChanged(const QModelIndex& current, const QModelIndex& previous);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
