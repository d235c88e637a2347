#pragma once
// Counts the paint events a widget receives, to tell a repaint from none.

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace krel::test {

class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget)
        : QObject(widget)
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }

    int count = 0;
};

} // namespace krel::test
