#pragma once
// The small square beside a parameter view whose port is connected: an
// arrow pointing left when something drives the parameter, right when the
// parameter feeds other nodes.
//
// Scaffolding: the square with its arrow and hover colours; asking the
// graph editor to select the node at the other end comes with the
// parameter layout.
//
// Threading: GUI thread only.

#include "studio/graph/port.h"

#include <QAbstractButton>
#include <QColor>

namespace krel {

class AbstractParameterModel;
class Parameter;

class ParameterConnectionButton : public QAbstractButton
{
    Q_OBJECT
public:
    ParameterConnectionButton(AbstractParameterModel* model, Parameter* parameter, PortDirection direction,
                              QWidget* parent = nullptr);
    ~ParameterConnectionButton() override;

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AbstractParameterModel* m_model = nullptr;
    Parameter* m_parameter = nullptr;
    PortDirection m_direction = InputDirection;
    QColor m_normal = Qt::gray;
    QColor m_hover = Qt::green;
    QColor m_current = Qt::gray;
};

} // namespace krel
