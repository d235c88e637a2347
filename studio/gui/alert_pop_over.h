#pragma once
// A message with an "Ok" button; the callback runs as soon as the button is
// released, before the closing fade.

#include "studio/gui/abstract_pop_over.h"

#include <functional>

namespace krel {

class AlertPopOver : public AbstractPopOver
{
    Q_OBJECT
public:
    AlertPopOver(const QString& message, std::function<void()> callback, QWidget* parent = nullptr);

protected:
    void buttonPressed(DialogButton* button) override;

private:
    std::function<void()> m_callback;
};

} // namespace krel
