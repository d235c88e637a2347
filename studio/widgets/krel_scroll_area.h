#pragma once
// A scroll area the user pans by dragging with the middle button, or with
// any button while Space is held: the content follows the hand.
//
// Not a Q_OBJECT class: for Qt it is a QScrollArea.
//
// Threading: GUI thread only.

#include <QScrollArea>

#include <memory>

namespace krel {

class KrelScrollArea : public QScrollArea
{
public:
    explicit KrelScrollArea(QWidget* parent = nullptr);
    ~KrelScrollArea() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
