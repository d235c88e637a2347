#include "studio/gui/dialog_pop_over.h"

#include "studio/core/core.h"
#include "studio/core/icon_factory.h"
#include "studio/core/krel_core.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace krel {

namespace {

QString buttonLabel(DialogButtonType type)
{
    switch (type) {
    case DialogButtonType::Yes:
        return QStringLiteral("Yes");
    case DialogButtonType::No:
        return QStringLiteral("No");
    case DialogButtonType::Cancel:
        return QStringLiteral("Cancel");
    case DialogButtonType::Ok:
        return QStringLiteral("Ok");
    }
    return QString();
}

QByteArray buttonIcon(DialogButtonType type)
{
    switch (type) {
    case DialogButtonType::Yes:
        return QByteArrayLiteral("krel.core.accept");
    case DialogButtonType::No:
        return QByteArrayLiteral("krel.core.reject");
    default:
        return QByteArray();
    }
}

} // namespace

PopOver::PopOver(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setProperty("styleClass", QStringLiteral("panel"));
}

PopOver::~PopOver()
{
    if (m_override && !m_finished) {
        if (auto* core = KrelCore::instance())
            core->setKeyboardOverride(false);
    }
}

void PopOver::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_override && !m_finished) {
        m_override = true;
        if (auto* core = KrelCore::instance())
            core->setKeyboardOverride(true);
    }
}

void PopOver::finish()
{
    m_finished = true;
    if (m_override) {
        if (auto* core = KrelCore::instance())
            core->setKeyboardOverride(false);
    }
    setEnabled(false);
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(150);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, this, &QObject::deleteLater);
    fade->start();
}

DialogPopOver::DialogPopOver(const QString& message, const QVector<DialogButtonType>& buttons,
                             Callback callback, QWidget* parent)
    : PopOver(parent), m_callback(std::move(callback))
{
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(message, this);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* row = new QHBoxLayout();
    row->addStretch();
    for (DialogButtonType type : buttons) {
        auto* button = new QPushButton(buttonLabel(type), this);
        button->setObjectName(buttonLabel(type));
        const QByteArray icon = buttonIcon(type);
        if (!icon.isEmpty() && KrelCore::instance() && KrelCore::instance()->icons()
            && KrelCore::instance()->icons()->containsIcon(icon))
            button->setIcon(createIcon(icon, QSize(16, 16)));
        connect(button, &QPushButton::clicked, this, [this, type] { choose(type); });
        row->addWidget(button);
    }
    layout->addLayout(row);
}

void DialogPopOver::choose(DialogButtonType button)
{
    if (!isEnabled())
        return;
    finish();
    if (m_callback) {
        Callback callback = std::move(m_callback);
        m_callback = nullptr;
        callback(button);
    }
}

AlertPopOver::AlertPopOver(const QString& message, std::function<void()> callback, QWidget* parent)
    : PopOver(parent), m_callback(std::move(callback))
{
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(message, this);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* button = new QPushButton(QStringLiteral("Ok"), this);
    button->setObjectName(QStringLiteral("Ok"));
    connect(button, &QPushButton::clicked, this, &AlertPopOver::dismiss);
    layout->addWidget(button, 0, Qt::AlignRight);
}

void AlertPopOver::dismiss()
{
    if (!isEnabled())
        return;
    finish();
    if (m_callback) {
        auto callback = std::move(m_callback);
        m_callback = nullptr;
        callback();
    }
}

TextInputPopOver::TextInputPopOver(const QString& title, const QString& text,
                                   std::function<void(QString)> callback, QWidget* parent)
    : PopOver(parent), m_callback(std::move(callback))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(title, this));
    m_edit = new QLineEdit(text, this);
    layout->addWidget(m_edit);
    auto* button = new QPushButton(QStringLiteral("Ok"), this);
    button->setObjectName(QStringLiteral("Ok"));
    connect(button, &QPushButton::clicked, this, &TextInputPopOver::confirm);
    connect(m_edit, &QLineEdit::returnPressed, this, &TextInputPopOver::confirm);
    layout->addWidget(button, 0, Qt::AlignRight);
}

void TextInputPopOver::confirm()
{
    if (!isEnabled())
        return;
    const QString text = m_edit->text();
    finish();
    if (m_callback) {
        auto callback = std::move(m_callback);
        m_callback = nullptr;
        callback(text);
    }
}

} // namespace krel
