#pragma once
// The buttons of pop-overs: a caption and an icon chosen by the button's
// type.
//
// Scaffolding (least version): the caption, the icon, the fixed size, the
// focus policy and a plain look; the widget's own design comes with the
// graph address bar's widgets.

#include <QAbstractButton>
#include <QSize>

namespace krel {

// The buttons a pop-over can offer.
enum class DialogButtonType : int { Yes = 0, No = 1, Cancel = 2, Ok = 3 };

class DialogButton : public QAbstractButton
{
    Q_OBJECT
public:
    DialogButton(DialogButtonType type, QSize size, QWidget* parent = nullptr);

    DialogButtonType type() const { return m_type; }
    QSize sizeHint() const override { return m_size; }

    // The caption of a type ("Yes", "No", "Cancel", "Ok").
    static QString caption(DialogButtonType type);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    DialogButtonType m_type;
    QSize m_size;
    bool m_hovered = false;
};

} // namespace krel
