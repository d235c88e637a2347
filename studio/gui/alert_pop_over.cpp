/*
 * Fills the pop-over base with one centred, wrapping label and a single Ok button, and runs the
 * stored callback, if there is one, when that button is pressed.
 */
#include "studio/gui/alert_pop_over.h"

#include <QLabel>
#include <QVBoxLayout>

namespace krel {

AlertPopOver::AlertPopOver(const QString& message, std::function<void()> callback, QWidget* parent)
    : AbstractPopOver({DialogButtonType::Ok}, parent), m_callback(std::move(callback))
{
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* label = new QLabel(message, content);
    label->setStyleSheet(QStringLiteral("color:black;font-size:20px;font-weight:bold;"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    setContent(content);
    // A message of 30 characters still gets the 300 by 150 card, one of 31 the larger.
    setSize(message.size() <= 30 ? QSize(300, 150) : QSize(450, 300));
}

void AlertPopOver::buttonPressed(DialogButton* button)
{
    Q_UNUSED(button)
    if (m_callback)
        m_callback();
}

} // namespace krel
