#include "studio/gui/dialog_pop_over.h"

#include <QLabel>

namespace krel {

DialogPopOver::DialogPopOver(const QString& message, const QVector<DialogButtonType>& buttons,
                             std::function<void(DialogButtonType)> callback, QWidget* parent)
    : AbstractPopOver(buttons, parent), m_callback(std::move(callback)), m_message(message)
{
    auto* label = new QLabel(message);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color:black;font-size:22px;padding:10px;"));
    label->setAlignment(Qt::AlignCenter);
    setContent(label);
    setSize(QSize(message.size() <= 40 ? 250 : 400, message.size() <= 60 ? 170 : 300));
}

DialogPopOver::~DialogPopOver()
{
    if (m_pressed && m_callback) {
        // The button is a child of this pop-over: its type is read before
        // the children go.
        const DialogButtonType type = m_pressed->type();
        // What the answer opens (a progress dialog, another question) is
        // never shown under the faded question.
        hide();
        auto callback = std::move(m_callback);
        m_callback = nullptr;
        callback(type);
    }
}

QString DialogPopOver::message() const
{
    return m_message;
}

void DialogPopOver::buttonPressed(DialogButton* button)
{
    m_pressed = button;
}

} // namespace krel
