#pragma once
// The frame ruler of the time panel: one cell per frame of the range, a
// green marker on the current frame, ticks every five frames and numbered
// long ticks. Clicking or dragging picks the frame under the pointer.
//
// GUI thread only.

#include <QColor>
#include <QWidget>

namespace krel::standard {

class FramesBar : public QWidget
{
    Q_OBJECT
public:
    explicit FramesBar(QWidget* parent = nullptr);

    int startFrame() const { return m_firstFrame; }
    int endFrame() const { return m_lastFrame; }
    int currentFrame() const { return m_currentFrame; }
    void setStartFrame(int frame);
    void setEndFrame(int frame);
    void setCurrentFrame(int frame);

    // The frame under a point of the widget.
    int handleMouse(const QPoint& position) const;

    // The width of one frame cell: at least 2 pixels.
    double cellWidth() const;
    // Every how many frames a long, numbered tick falls.
    int labelStep() const;
    // Half a cell in whole pixels, where ticks and labels sit in their
    // cells; 0 when the range is a single frame.
    int tickOffset() const;

signals:
    void frameChanged(int frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double frameCount() const;
    void pick(const QPoint& position);

    QColor m_background;
    int m_firstFrame = 0;
    int m_lastFrame = 0;
    int m_currentFrame = 0;
};

} // namespace krel::standard
