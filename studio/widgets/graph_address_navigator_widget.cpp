/*
 * Turns a graph address into a row of crumbs. setAddress rebuilds the whole row: it drops the old
 * widgets, checks that the address resolves, then walks down from the library item's node, adding
 * for each step a crumb that carries the address up to that step. Crumb clicks and goUp both end
 * in addressChanged, and the row moves only when the owner answers with setAddress. Each crumb
 * listens to its node, so a rename shows without a rebuild.
 */
#include "studio/widgets/graph_address_navigator_widget.h"

#include "studio/core/core.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/nodes/instance_node.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameters/event_code.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace krel {

NodeDivider::NodeDivider(QWidget* parent) : QWidget(parent) {}

QSize NodeDivider::sizeHint() const
{
    return QSize(30, 16);
}

void NodeDivider::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // At the hinted 30 by 16 the centre is (14, 7), and the chevron runs through (12, 4), (15, 7)
    // and (12, 10).
    const int cx = (width() - 1) / 2;
    const int cy = (height() - 1) / 2;
    QPainterPath path;
    path.moveTo(cx - 2, cy - 3);
    path.lineTo(cx + 1, cy);
    path.lineTo(cx - 2, cy + 3);
    painter.drawPath(path);
}

NavigatorNode::NavigatorNode(Node* node, const GraphAddress& address, QWidget* parent)
    : QLabel(parent), m_node(node), m_address(address)
{
    if (!m_node)
        return;
    setText(m_node->name());
    m_node->addEventListener(this, QByteArrayLiteral("NavigatorNode"));
    // A node that is no graph gets a disabled crumb. Qt delivers no mouse presses to a disabled
    // widget, so it sends no nodeClicked, and setAddress reads the same flag to find the Up
    // target.
    if (m_node->attributes() & Node::GraphAttribute)
        setCursor(Qt::PointingHandCursor);
    else
        setEnabled(false);
}

NavigatorNode::~NavigatorNode()
{
    // The node can outlive the crumb and would otherwise keep a dangling listener.
    if (m_node)
        m_node->removeEventListener(this);
}

void NavigatorNode::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(sender)
    Q_UNUSED(a)
    Q_UNUSED(b)
    if (!m_node)
        return;
    if (code == NameChanged) {
        setText(m_node->name());
    } else if (code == ModelWillBeDestroyed) {
        // Clearing the pointer keeps the destructor from calling into a dead node; the label goes
        // on showing the last name.
        m_node->removeEventListener(this);
        m_node = nullptr;
    }
}

void NavigatorNode::mousePressEvent(QMouseEvent* event)
{
    Q_UNUSED(event)
    emit nodeClicked(m_address);
}

void NavigatorNode::enterEvent(QEvent* event)
{
    QLabel::enterEvent(event);
    if (isEnabled())
        setStyleSheet(QStringLiteral("color: #c2c2c2;"));
}

void NavigatorNode::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    if (isEnabled())
        setStyleSheet(QStringLiteral("color: white;"));
}

struct GraphAddressNavigatorWidget::Impl
{
    QVector<NavigatorNode*> crumbs;
    GraphAddress address;
    GraphAddress up;
    QHBoxLayout* layout = nullptr;
    QPushButton* upButton = nullptr;
};

GraphAddressNavigatorWidget::GraphAddressNavigatorWidget(QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>())
{
    d->layout = new QHBoxLayout(this);
    d->layout->setSpacing(6);
    d->layout->setContentsMargins(0, 0, 0, 0);
    setMinimumWidth(100);
}

GraphAddressNavigatorWidget::~GraphAddressNavigatorWidget() = default;

GraphAddress GraphAddressNavigatorWidget::address() const
{
    return d->address;
}

GraphAddress GraphAddressNavigatorWidget::upAddress() const
{
    return d->up;
}

QVector<NavigatorNode*> GraphAddressNavigatorWidget::crumbs() const
{
    return d->crumbs;
}

QPushButton* GraphAddressNavigatorWidget::upButton() const
{
    return d->upButton;
}

namespace {

// The node library item the address starts from, when the open project
// holds one.
NodeLibraryItem* navigatorStartItem(const GraphAddress& address)
{
    Project* project = Project::current();
    if (!project || !project->library())
        return nullptr;
    // first() needs a non-empty address; setAddress has already returned for an empty one.
    LibraryItem* item = project->library()->findItemById(address.nodes().first().id);
    if (!item || item->type() != NodeLibraryItem::TypeId)
        return nullptr;
    return dynamic_cast<NodeLibraryItem*>(item);
}

} // namespace

void GraphAddressNavigatorWidget::setAddress(const GraphAddress& address)
{
    // Reset before anything can return early, so that no pointer to a discarded crumb or button
    // stays behind. The address is kept even when it cannot be shown.
    d->address = address;
    d->up = GraphAddress();
    d->crumbs.clear();
    d->upButton = nullptr;
    // A click on a crumb or on Up can lead straight here, from inside that
    // widget's own event handler: the old widgets leave the bar at once but
    // are deleted only once the event loop is back.
    while (QLayoutItem* item = d->layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // A discarded crumb lives on until deleteLater takes effect; cut off here, it can no
            // longer ask for a move.
            disconnect(widget, nullptr, this, nullptr);
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands over the layout item, which is separate from its widget and can be deleted
        // at once.
        delete item;
    }

    if (address.isEmpty())
        return;
    bool resolved = false;
    address.resolve(&resolved);
    if (!resolved)
        return;
    NodeLibraryItem* item = navigatorStartItem(address);
    Node* current = item ? item->node() : nullptr;
    if (!current)
        return;

    const QVector<GraphAddress::AddressNode>& steps = address.nodes();
    // Grows by one step per crumb, and each crumb stores its own copy: in A > B > C a click on the
    // second crumb asks for A > B.
    GraphAddress crumbAddress;
    crumbAddress.append(steps.first());
    auto addCrumb = [this](Node* node, const GraphAddress& at) {
        auto* crumb = new NavigatorNode(node, at, this);
        d->layout->addWidget(crumb);
        connect(crumb, &NavigatorNode::nodeClicked, this, &GraphAddressNavigatorWidget::addressChanged);
        d->crumbs.append(crumb);
    };
    addCrumb(current, crumbAddress);

    for (int i = 1; i < steps.size(); ++i) {
        const QUuid& id = steps[i].id;
        Node* next = nullptr;
        const int attributes = current->attributes();
        // A graph is searched for the step's id, while a container offers just its contained node,
        // which must carry that id. A node with both attributes is treated as a graph.
        if (attributes & Node::GraphAttribute) {
            if (auto* graph = dynamic_cast<Graph*>(current))
                next = graph->findNodeByUniqueId(id);
        } else if (attributes & Node::Container) {
            auto* instance = dynamic_cast<InstanceNode*>(current);
            Node* contained = instance ? instance->containedNode() : nullptr;
            if (contained && contained->uniqueId() == id)
                next = contained;
        }
        // A step that leads nowhere ends the breadcrumb where it stands.
        if (!next)
            return;
        d->layout->addWidget(new NodeDivider(this));
        crumbAddress.append(steps[i]);
        addCrumb(next, crumbAddress);
        current = next;
    }

    // The last crumb is the place already shown, so it is not clickable. The loop then takes the
    // nearest enabled crumb as the Up target: for graph A > container B > graph C, C is disabled
    // here and B was from the start, so Up leads to A. With a single crumb the target stays empty
    // and the button is hidden.
    d->crumbs.last()->setEnabled(false);
    for (int i = d->crumbs.size() - 1; i >= 0; --i) {
        if (d->crumbs[i]->isEnabled()) {
            d->up = d->crumbs[i]->address();
            break;
        }
    }

    d->upButton = new QPushButton(this);
    d->upButton->setIcon(createIcon(QByteArrayLiteral("krel.core.panel.graph_browser.up"), QSize()));
    d->upButton->setToolTip(QStringLiteral("Up"));
    d->upButton->setVisible(!d->up.isEmpty());
    connect(d->upButton, &QPushButton::clicked, this, &GraphAddressNavigatorWidget::goUp);
    d->layout->addWidget(d->upButton);
}

void GraphAddressNavigatorWidget::goUp()
{
    // The signal takes its address by value, so a setAddress called from within this emit can
    // reset d->up without emptying the address it was given.
    emit addressChanged(d->up);
}

} // namespace krel
