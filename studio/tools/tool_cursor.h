#pragma once
// A small frameless, click-through window that shows a picture beside the
// mouse pointer and follows it, so that a tool can show more than the
// system cursor. Its size is the caller's to set.
//
// Threading: GUI thread only.

#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QTimer>
#include <QWidget>

namespace krel {

class ToolCursor : public QWidget
{
    Q_OBJECT
public:
    explicit ToolCursor(QWidget* parent = nullptr);
    ~ToolCursor() override;

    QSize sizeHint() const override;
    // Repaints; the window keeps its size.
    void setPixmap(const QPixmap& pixmap);
    QPixmap pixmap() const { return m_pixmap; }
    QPoint offset() const { return m_offset; }

public slots:
    void timerFired();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    QSize m_sizeHint = QSize(-1, -1);
    QPixmap m_pixmap;
    QPoint m_offset = QPoint(20, 20);
};

} // namespace krel
