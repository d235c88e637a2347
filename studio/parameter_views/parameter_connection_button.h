#pragma once
// The small square beside a parameter view whose port is connected: an
// arrow pointing left when something drives the parameter's input, right
// when its output feeds other nodes. A press asks, through the message
// bus, for the node at the other end to be selected; an output with
// several connections first offers a menu of them. The ports are read at
// each press and again when the request goes out 10 ms later, so a
// connection, node or button gone by then sends nothing.
//
// Threading: GUI thread only.

#include "studio/graph/port.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QColor>

#include <memory>

class QAction;

namespace krel {

class AbstractParameterModel;
class Parameter;

class ParameterConnectionButton : public QAbstractButton
{
    Q_OBJECT
public:
    // The id of the message asking for a node (its data) to be selected.
    static const QByteArray SelectMessage;

    ParameterConnectionButton(AbstractParameterModel* model, Parameter* parameter, PortDirection direction,
                              QWidget* parent = nullptr);
    ~ParameterConnectionButton() override;

    QSize sizeHint() const override;

public slots:
    // Selects the node of the connection whose index the menu action
    // carries.
    void gotoOutput(QAction* action);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // After 10 ms, selects the node of connection `index` of the port in
    // `direction`, read again then.
    void sendSelectLater(PortDirection direction, int index);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
