#pragma once
// A question with a row of buttons. The callback receives the pressed
// button's type when the pop-over is destroyed, after its closing fade; a
// pop-over destroyed before any press calls nothing.

#include "studio/gui/abstract_pop_over.h"

#include <functional>

namespace krel {

class DialogPopOver : public AbstractPopOver
{
    Q_OBJECT
public:
    DialogPopOver(const QString& message, const QVector<DialogButtonType>& buttons,
                  std::function<void(DialogButtonType)> callback, QWidget* parent = nullptr);
    ~DialogPopOver() override;

    // The label of the question.
    QString message() const;

protected:
    void buttonPressed(DialogButton* button) override;

private:
    std::function<void(DialogButtonType)> m_callback;
    DialogButton* m_pressed = nullptr;
    QString m_message;
};

} // namespace krel
