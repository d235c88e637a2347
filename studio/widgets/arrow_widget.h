#pragma once
// The disclosure arrow in front of a row that opens into more rows.
//
// Scaffolding: a press toggles it and announces the new state; its look
// comes with the shared widgets.
//
// Threading: GUI thread only.

#include <QWidget>

namespace krel {

class ArrowWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ArrowWidget(QWidget* parent = nullptr);

    QSize sizeHint() const override;

signals:
    void toggled(bool open);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_open = false;
};

} // namespace krel
