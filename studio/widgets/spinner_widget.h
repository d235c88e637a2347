#pragma once
// A small drag handle that reports raw two-dimensional mouse movement to
// its owner, which decides what the movement changes: a grooved strip
// whose texture scrolls like a thumb wheel while it is dragged.
//
// Threading: GUI thread only.

#include <QPointF>
#include <QWidget>

#include <memory>

namespace krel {

class SpinnerWidget : public QWidget
{
    Q_OBJECT
public:
    // Sets the hover cursor and the texture; no direction restricts what
    // is reported.
    enum InteractionDirection : int { AllDirections = 0, Horizontal = 1, Vertical = 2, NoInteraction = 3 };

    explicit SpinnerWidget(QWidget* parent = nullptr);
    ~SpinnerWidget() override;

    // Rebuilds the texture; it shows at the next repaint.
    void setDirection(InteractionDirection direction);
    InteractionDirection direction() const;
    // How far the texture has scrolled, in pixels.
    QPoint textureOffset() const;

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
    void buildTexture();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
