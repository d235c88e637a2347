#pragma once
// The context menu of a layer row's bolt cell: every registered bolt kind
// under "Create Bolt", and "Delete" for the bolt it was opened on.
//
// Threading: GUI thread only.

#include <QMenu>

class QAction;

namespace krel {
class Bolt;
class Layer;
} // namespace krel

namespace krel::standard {

class BoltMenu : public QMenu
{
    Q_OBJECT
public:
    BoltMenu(Bolt* bolt, QWidget* parent);
    BoltMenu(Layer* layer, QWidget* parent);

    QMenu* createMenu() const { return m_createMenu; }
    QAction* deleteAction() const { return m_deleteAction; }

public slots:
    void createBolt(QAction* action);
    void deleteBolt();

private:
    void build();

    Bolt* m_bolt = nullptr;
    Layer* m_layer = nullptr;
    QMenu* m_createMenu = nullptr;
    QAction* m_deleteAction = nullptr;
};

} // namespace krel::standard
