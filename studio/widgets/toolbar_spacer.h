#pragma once
// A blank gap of a fixed length in a tool bar.

#include <QWidget>

namespace krel {

class ToolbarSpacer : public QWidget
{
    Q_OBJECT
public:
    // `amount` pixels long in the direction of the tool bar that holds the
    // spacer and one pixel across it.
    explicit ToolbarSpacer(int amount, QWidget* parent = nullptr);

    int amount() const { return m_amount; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int m_amount;
};

} // namespace krel
