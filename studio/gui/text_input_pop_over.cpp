/*
 * Asks for one line of text and hands it to a callback. The constructor puts a label and an edit
 * field into a content widget, then ties the Yes button to whether the field has text. Return in
 * the field triggers that same button, and buttonPressed reads the field at that moment and makes
 * the call.
 */
#include "studio/gui/text_input_pop_over.h"

#include "studio/gui/krel_core.h"
#include "studio/gui/gui_manager.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace krel {

TextInputPopOver::TextInputPopOver(const QString& prompt, const QString& text, std::function<void(QString)> callback,
                                   QWidget* parent)
    : AbstractPopOver({DialogButtonType::Yes, DialogButtonType::No}, parent), m_callback(std::move(callback)),
      m_text(text)
{
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* label = new QLabel(prompt, content);
    label->setStyleSheet(QStringLiteral("color:black;font-size:20px;font-weight:bold;"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    m_edit = new QLineEdit(text, content);
    m_edit->setStyleSheet(
        QStringLiteral("color:black;font-size:18px;background:white;font-weight:normal;border: 2px solid black;"));
    m_edit->setFocusPolicy(Qt::StrongFocus);
    m_edit->installEventFilter(this);
    layout->addWidget(m_edit);
    setContent(content);
    // The limit counts characters: a prompt of 50 gets 350 by 160, one of 51 gets 450 by 300.
    setSize(prompt.size() <= 50 ? QSize(350, 160) : QSize(450, 300));

    m_yes = getButton(DialogButtonType::Yes);
    // The signal is connected one line later and reports later edits, so the starting text is
    // checked by hand; an empty one leaves Yes disabled.
    textChanged(m_edit->text());
    connect(m_edit, &QLineEdit::textChanged, this, &TextInputPopOver::textChanged);

    // Typing in the prompt cannot reach the application's shortcuts: the
    // pop-over holds the keyboard override until it is answered.
}

TextInputPopOver::~TextInputPopOver() = default;

void TextInputPopOver::textChanged(const QString& text)
{
    if (m_yes)
        m_yes->setEnabled(!text.isEmpty());
}

bool TextInputPopOver::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Handling the key here and returning true keeps it from the line edit. With an empty
        // field it goes on to the base filter and Yes is not triggered.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !m_edit->text().isEmpty()) {
            key->accept();
            triggerButton(DialogButtonType::Yes);
            return true;
        }
    }
    return AbstractPopOver::eventFilter(watched, event);
}

void TextInputPopOver::showEvent(QShowEvent* event)
{
    AbstractPopOver::showEvent(event);
}

void TextInputPopOver::buildAnimationComplete()
{
    m_edit->setFocus(Qt::OtherFocusReason);
    // With the starting text selected, the first typed character replaces it.
    m_edit->selectAll();
}

void TextInputPopOver::buttonPressed(DialogButton* button)
{
    if (!button || button->type() != DialogButtonType::Yes)
        return;
    const QString text = m_edit->text();
    if (!text.isEmpty() && m_callback)
        m_callback(text);
}

} // namespace krel
