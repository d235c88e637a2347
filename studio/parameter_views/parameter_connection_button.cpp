/*
 * Paints an arrow beside a connected parameter and, on a press, asks for the node at the other end
 * to be selected. A press finds the parameter's port through the model, which must be a NodeCache
 * for there to be one, and either schedules the request at once or lets the user pick a connection
 * from a menu, whose action leads to gotoOutput. Both ways end in sendSelectLater, which waits,
 * looks the port up again and posts the message. Ports are not kept between these steps; only the
 * direction and a connection index are. A listener on the model clears the pointer that the lookup
 * starts from.
 */
#include "studio/parameter_views/parameter_connection_button.h"
#include "studio/core/core.h"

#include "studio/core/message.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/node.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/event_code.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QTimer>

#include <cmath>

namespace krel {

const QByteArray ParameterConnectionButton::SelectMessage = QByteArrayLiteral("krel.node.select");

namespace {

// The timer fires from the event loop, after the call that started it has returned, so what the
// selection changes in the panels does not happen inside that call.
constexpr int kSelectDelayMs = 10;

} // namespace

// Drops the model when it goes away, so a late press or delayed request
// never reaches a deleted cache.
class ConnectionButtonModelWatch : public IEventListener
{
public:
    void receiveEvent(int code, void* sender, void* a, void* b) override
    {
        Q_UNUSED(sender)
        Q_UNUSED(a)
        Q_UNUSED(b)
        if (code == CacheDeleted && model) {
            // The model part is still alive: leave its list now, as the
            // button may be deleted before the model's last event.
            model->removeEventListener(this);
            // With the pointer cleared, port() finds nothing, the button's destructor has nothing
            // left to unregister, and a second event of this kind fails the test above.
            model = nullptr;
        } else if (code == ModelDeleted) {
            // No removal here: the model itself is going, and its list of listeners with it.
            model = nullptr;
        }
    }
    AbstractParameterModel* model = nullptr;
};

struct ParameterConnectionButton::Impl
{
    // Registered with the model by address, so it has to be taken off the model's list before this
    // struct is freed.
    ConnectionButtonModelWatch watch;
    Parameter* parameter = nullptr;
    PortDirection direction = InputDirection;
    QColor normalColor = Qt::gray;
    QColor hoverColor = Qt::green;
    QColor currentColor = Qt::gray;

    // The port of the parameter in `dir` on the cache's node, or null.
    Port* port(PortDirection dir) const
    {
        // Gives null for a null model as well as for one that is not a node's cache; both mean no
        // port.
        auto* cache = dynamic_cast<NodeCache*>(watch.model);
        Node* node = cache ? cache->node() : nullptr;
        if (!node || !parameter)
            return nullptr;
        return node->parameterPort(parameter->id(), dir);
    }
};

ParameterConnectionButton::ParameterConnectionButton(AbstractParameterModel* model, Parameter* parameter,
                                                     PortDirection direction, QWidget* parent)
    : QAbstractButton(parent), d(new Impl)
{
    d->watch.model = model;
    d->parameter = parameter;
    d->direction = direction;
    d->currentColor = d->normalColor;
    if (model)
        model->addEventListener(&d->watch, QByteArrayLiteral("ParameterConnectionButton"));
    // Fixed in width, but it may grow taller than its hint to match the row; the arrow is centred
    // on the actual size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
}

ParameterConnectionButton::~ParameterConnectionButton()
{
    // The body runs before d is freed, so the model never holds the address of a freed listener.
    // After either delete event the model is null and this is skipped.
    if (d->watch.model)
        d->watch.model->removeEventListener(&d->watch);
}

QSize ParameterConnectionButton::sizeHint() const
{
    return QSize(18, 18);
}

void ParameterConnectionButton::sendSelectLater(PortDirection direction, int index)
{
    // The button is the context: deleted before the timer fires, nothing
    // is sent.
    QTimer::singleShot(kSelectDelayMs, Qt::PreciseTimer, this, [this, direction, index] {
        Port* port = d->port(direction);
        // The port may have lost connections during the wait, so the index is tested against the
        // present count.
        if (!port || index < 0 || index >= port->connectionCount())
            return;
        Port* other = port->connections().at(index);
        Node* node = other ? other->node() : nullptr;
        if (!node)
            return;
        core::sendMessage(Message{SelectMessage, node, {}});
    });
}

void ParameterConnectionButton::mousePressEvent(QMouseEvent* event)
{
    // Replaces the button's own press handling: no clicked signal.
    event->accept();
    Port* port = d->port(d->direction);
    if (!port)
        return;
    // One output connection needs no choice and goes straight to index 0, as an input does. With
    // no connection at all, the range test in sendSelectLater drops the request.
    if (d->direction == OutputDirection && port->connectionCount() >= 2) {
        QMenu menu;
        const QVector<Port*> connections = port->connections();
        for (int i = 0; i < connections.size(); ++i) {
            Port* other = connections[i];
            Node* node = other ? other->node() : nullptr;
            if (!node)
                continue;
            const QString name = node->parameterData(other->id(), Parameter::NameRole).toString();
            QAction* action = menu.addAction(node->name() + QLatin1Char('/') + name);
            // The index in the port's connections, not the menu row, as connections without a node
            // are skipped. If the middle one of three has none, the two rows carry 0 and 2.
            action->setData(i);
        }
        connect(&menu, &QMenu::triggered, this, &ParameterConnectionButton::gotoOutput);
        menu.exec(mapToGlobal(QPoint(width(), 0)));
        return;
    }
    sendSelectLater(d->direction, 0);
}

void ParameterConnectionButton::gotoOutput(QAction* action)
{
    if (!action)
        return;
    Port* port = d->port(OutputDirection);
    if (!port)
        return;
    bool ok = false;
    // An action without a number as its data gives ok false, where toInt alone would pass for
    // connection 0.
    const int index = action->data().toInt(&ok);
    if (!ok || index < 0 || index >= port->connectionCount())
        return;
    sendSelectLater(OutputDirection, index);
}

void ParameterConnectionButton::enterEvent(QEvent* event)
{
    QAbstractButton::enterEvent(event);
    d->currentColor = d->hoverColor;
    repaint();
}

void ParameterConnectionButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    d->currentColor = d->normalColor;
    repaint();
}

void ParameterConnectionButton::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(event->rect(), d->currentColor);
    const QRectF bounds(rect());
    const QPointF c(bounds.width() / 2.0, bounds.height() / 2.0);
    // Half a turn, in radians, between the two directions. For an input the corners lie at 60, 180
    // and -60 degrees, 7 pixels from the centre; at 18 by 18 the tip is at about (2, 9). For an
    // output it lands at about (16, 9).
    const double a = d->direction == InputDirection ? 0.0 : 3.14159;
    const double angles[] = {a + 1.0472, a + 3.14159, a - 1.0472};
    QPainterPath path;
    for (int i = 0; i < 3; ++i) {
        const QPointF corner = c + 7.0 * QPointF(std::cos(angles[i]), std::sin(angles[i]));
        if (i == 0)
            path.moveTo(corner);
        else
            path.lineTo(corner);
    }
    path.closeSubpath();
    painter.fillPath(path, Qt::white);
}

} // namespace krel
