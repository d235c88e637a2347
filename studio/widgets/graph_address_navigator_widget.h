#pragma once
// A graph address as a breadcrumb: one clickable crumb per node along the
// address, from the library item's node down to the addressed node,
// separated by chevrons, then an Up button. A click asks the owner to move
// (addressChanged); the widget never changes the active graph itself.

#include "studio/core/event_dispatcher.h"
#include "studio/parameters/graph_address.h"

#include <QLabel>
#include <QVector>
#include <QWidget>

#include <memory>

class QPushButton;

namespace krel {

class Node;

// The chevron between two crumbs.
class NodeDivider : public QWidget
{
    Q_OBJECT
public:
    explicit NodeDivider(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One crumb. It follows its node's renames and forgets a node that is
// about to be destroyed, never touching it again.
class NavigatorNode : public QLabel, public IEventListener
{
    Q_OBJECT
public:
    NavigatorNode(Node* node, const GraphAddress& address, QWidget* parent = nullptr);
    ~NavigatorNode() override;

    GraphAddress address() const { return m_address; }
    Node* node() const { return m_node; }
    void receiveEvent(int code, void* sender, void* a, void* b) override;

signals:
    void nodeClicked(krel::GraphAddress address);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Node* m_node = nullptr;
    GraphAddress m_address;
};

class GraphAddressNavigatorWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GraphAddressNavigatorWidget(QWidget* parent = nullptr);
    ~GraphAddressNavigatorWidget() override;

    GraphAddress address() const;
    GraphAddress upAddress() const;
    QVector<NavigatorNode*> crumbs() const;
    // Null while the breadcrumb is empty.
    QPushButton* upButton() const;

public slots:
    void setAddress(const krel::GraphAddress& address);
    void goUp();

signals:
    void addressChanged(krel::GraphAddress address);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
