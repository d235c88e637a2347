#pragma once
// A clickable rounded panel whose outline fades in while the pointer is over
// it. The start page, recent-project, scene-preset and raster-source buttons
// derive from it and keep or replace its event handlers one by one.

#include <QColor>
#include <QWidget>

class QPropertyAnimation;

namespace krel {

class FadeButton : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double animationTime READ animationTime WRITE setAnimationTime)
public:
    explicit FadeButton(QWidget* parent = nullptr);

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_backgroundColor; }
    // Taken at the next fade; the button is not repainted for it.
    void setHighlightColor(const QColor& color) { m_highlightColor = color; }
    QColor highlightColor() const { return m_highlightColor; }
    // 0 resting, 1 fully highlighted.
    void setAnimationTime(double time);
    double animationTime() const { return m_animationTime; }

    QPropertyAnimation* animation() const { return m_animation; }

signals:
    void clicked();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_backgroundColor{0, 0, 0, 120};
    QColor m_outlineColor{0, 0, 0, 0};
    QColor m_highlightColor;
    double m_animationTime = 0.0;
    QPropertyAnimation* m_animation;
};

} // namespace krel
