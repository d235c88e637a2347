#pragma once
// An icon with a tool tip that can be dragged like the spinner: it reports
// the mouse movement, scaled by the modifiers, to its owner.
//
// Threading: GUI thread only.

#include <QIcon>
#include <QPointF>
#include <QSize>
#include <QWidget>

namespace krel {

class IconLabel : public QWidget
{
    Q_OBJECT
public:
    enum InteractionDirection : int { AllDirections = 0, Horizontal = 1, Vertical = 2, NoInteraction = 3 };

    IconLabel(const QIcon& icon, const QString& toolTip, const QSize& size, QWidget* parent = nullptr);
    ~IconLabel() override;

    void setDirection(InteractionDirection direction);
    InteractionDirection direction() const;

public slots:
    void mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers);
    void endTracking();

signals:
    void valueChanged(QPointF delta);
    void beginEditing();
    void endEditing();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QSize m_size;
    QIcon m_icon;
    InteractionDirection m_direction = Horizontal;
};

} // namespace krel
