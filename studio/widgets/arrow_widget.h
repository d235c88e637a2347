#pragma once
// The disclosure arrow of collapsible headers: a white triangle at the
// right end of the widget that points right when closed and down when
// open, turning between the two when clicked.
//
// Threading: GUI thread only.

#include <QWidget>

#include <memory>

namespace krel {

class ArrowWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double angle READ angle WRITE setAngle)
public:
    ArrowWidget();
    ~ArrowWidget() override;

    QSize sizeHint() const override;

    bool isOpen() const;
    // Turns at once; an unchanged state emits nothing.
    void setIsOpen(bool open);
    // The state and the signals are final before the 200 ms turn runs.
    void setIsOpenAnimated(bool open);

    double radius() const;
    void setRadius(double radius);
    double angle() const;
    void setAngle(double angle);

signals:
    void opened();
    void closed();
    void toggled(bool value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void announce();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
