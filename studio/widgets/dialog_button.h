#pragma once
// The pill-shaped buttons of pop-overs: one per answer, painted entirely
// by the button (fill, outline, centred caption and an optional icon left
// of it); otherwise a plain Qt button (clicked, keyboard activation).

#include <QAbstractButton>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace krel {

// The buttons a pop-over can offer.
enum class DialogButtonType : int { Yes = 0, No = 1, Cancel = 2, Ok = 3 };

class DialogButton : public QAbstractButton
{
    Q_OBJECT
public:
    DialogButton(DialogButtonType type, const QSize& size, QWidget* parent = nullptr);
    ~DialogButton() override;

    QSize sizeHint() const override;

    DialogButtonType type() const { return m_type; }
    // The caption the button paints, fixed by its type; setText does not
    // change it.
    QString caption() const { return m_text; }
    QPixmap pixmap() const { return m_pixmap; }

    // The caption of a type ("Yes", "No", "Cancel", "Ok").
    static QString caption(DialogButtonType type);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    DialogButtonType m_type;
    QSize m_size;
    QString m_text;
    QPixmap m_pixmap;
    bool m_hovered = false;
};

} // namespace krel
