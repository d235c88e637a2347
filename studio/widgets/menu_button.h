#pragma once
// The small three-bar button that opens a menu. It paints itself and
// changes colour while hovered and pressed; subclasses open the menu.
//
// Threading: GUI thread only.

#include <QAbstractButton>

#include <memory>

namespace krel {

class MenuButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit MenuButton(QWidget* parent = nullptr);
    ~MenuButton() override;

    QSize sizeHint() const override;
    // The colour the bars are painted in now.
    QColor currentColor() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
