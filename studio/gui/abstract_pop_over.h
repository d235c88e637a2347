#pragma once
// The base of the pop-overs: a borderless, always-on-top, application-modal
// card with a row of dialog buttons that fades and slides in when shown,
// fades out when a button is pressed and then deletes itself.
//
// While it is open the GUI is obscured and locked and the core's keyboard
// handling is off. Each pop-over takes those holds once and gives each back
// once: the keyboard at the press, the GUI after the closing fade, and
// whatever it still holds when it is destroyed unanswered.

#include "studio/widgets/dialog_button.h"

#include <QSize>
#include <QVector>
#include <QWidget>

#include <memory>

class QAbstractButton;

namespace krel {

class AbstractPopOver : public QWidget
{
    Q_OBJECT
public:
    AbstractPopOver(const QVector<DialogButtonType>& buttons, QWidget* parent);
    ~AbstractPopOver() override;

    void addButton(DialogButtonType type);
    DialogButton* getButton(DialogButtonType type) const;
    // Clicks the first button of the type, which runs the whole press path.
    void triggerButton(DialogButtonType type);
    void setDefaultButton(DialogButton* button);
    void setDefaultButton(DialogButtonType type);
    DialogButton* defaultButton() const;
    QVector<DialogButton*> buttons() const;
    QWidget* content() const;

    QSize sizeHint() const override;

signals:
    void buttonClicked(krel::DialogButtonType type);

public slots:
    // The press path.
    void buttonReleased(QAbstractButton* button);

protected:
    // The subclass's reaction to a pressed button.
    virtual void buttonPressed(DialogButton* button) = 0;
    // The opening animation has finished: the default button takes focus.
    virtual void buildAnimationComplete();

    void setContent(QWidget* content);
    void setSize(const QSize& size);

    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void releaseGuiHold();
    void releaseKeyboardHold();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
