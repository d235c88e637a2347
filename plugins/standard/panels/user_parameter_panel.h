#pragma once
// A window that lists a node's user parameters, adds parameters of every
// type that has an editor, removes the chosen ones and shows the editor of
// the current one. It deletes itself when closed; each opening is a new
// window.
//
// Threading: GUI thread only.


#include "studio/core/event_dispatcher.h"
#include <QByteArray>
#include <QModelIndex>
#include <QWidget>

class QPushButton;
class QTreeView;
class QVBoxLayout;

namespace krel {
class Node;
class UserParameterModel;
} // namespace krel

namespace krel::standard {

class UserParameterPanel : public QWidget, public IEventListener
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    explicit UserParameterPanel(Node* node);
    ~UserParameterPanel() override;

    void setNode(Node* node);
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void clearParameter();

    Node* node() const;
    QPushButton* addButton() const;
    QPushButton* removeButton() const;
    QTreeView* list() const;
    UserParameterModel* model() const;
    QWidget* editorArea() const;

public slots:
    void addClicked();
    void removeClicked();
    void currentChanged(const QModelIndex& current, const QModelIndex& previous);

private:
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QTreeView* m_list = nullptr;
    UserParameterModel* m_model = nullptr;
    QWidget* m_editorArea = nullptr;
    QVBoxLayout* m_editorLayout = nullptr;
    Node* m_node = nullptr;
};

} // namespace krel::standard
