#include "studio/widgets/button_group.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>

namespace krel {

struct ButtonGroup::Impl {
    QButtonGroup* group = nullptr;
    QHBoxLayout* layout = nullptr;
    QSize iconSize = QSize(-1, -1);
    int currentIndex = 0;
    bool textVisible = true;
};

ButtonGroup::ButtonGroup(QWidget* parent) : QWidget(parent), d(new Impl)
{
    setProperty("styleClass", QStringLiteral("buttonGroup"));
    d->group = new QButtonGroup();
    d->layout = new QHBoxLayout(this);
    d->layout->setSpacing(2);
    d->layout->setContentsMargins(0, 0, 0, 0);
    connect(d->group, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &ButtonGroup::buttonClicked);
}

ButtonGroup::~ButtonGroup()
{
    delete d->group;
    delete d;
}

void ButtonGroup::addButton(QPushButton* button, const QString& text, const QVariant& data)
{
    if (!button)
        return;
    button->setToolTip(text);
    if (d->textVisible)
        button->setText(text);
    button->setProperty("index", d->group->buttons().size());
    button->setProperty("data", data);
    button->setMinimumHeight(24);
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    if (d->iconSize != QSize(0, 0))
        button->setIconSize(d->iconSize);
    d->group->addButton(button);
    d->layout->addWidget(button);
    if (d->group->buttons().size() == 1)
        button->setChecked(true);
}

QPushButton* ButtonGroup::addIcon(const QIcon& icon, const QString& text, const QVariant& data)
{
    auto* button = new QPushButton(icon, QString(), this);
    addButton(button, text, data);
    return button;
}

void ButtonGroup::setIsTextVisible(bool visible)
{
    d->textVisible = visible;
}

bool ButtonGroup::isTextVisible() const
{
    return d->textVisible;
}

void ButtonGroup::setIconSize(const QSize& size)
{
    d->iconSize = size;
    for (QAbstractButton* button : d->group->buttons())
        button->setIconSize(size);
}

int ButtonGroup::buttonCount() const
{
    return d->group->buttons().size();
}

int ButtonGroup::currentIndex() const
{
    return d->currentIndex;
}

void ButtonGroup::setCurrentIndex(int index)
{
    const QList<QAbstractButton*> buttons = d->group->buttons();
    if (buttons.isEmpty() || index < 0)
        return;
    index = qMin(index, buttons.size() - 1);
    // An exclusive group refuses to uncheck its checked button; the row is
    // cleared with exclusivity off and then holds exactly one checked button.
    const QSignalBlocker block(d->group);
    d->group->setExclusive(false);
    for (QAbstractButton* button : buttons) {
        const QSignalBlocker blockButton(button);
        button->setChecked(false);
    }
    {
        const QSignalBlocker blockButton(buttons.at(index));
        buttons.at(index)->setChecked(true);
    }
    d->group->setExclusive(true);
    d->currentIndex = index;
}

void ButtonGroup::buttonClicked(QAbstractButton* button)
{
    if (!button)
        return;
    d->currentIndex = button->property("index").toInt();
    emit indexSelected(d->currentIndex);
    emit buttonSelected(button->property("data"));
}

// ---- IconGroupButton ----------------------------------------------------------

IconGroupButton::IconGroupButton(const QIcon& icon, const QString& caption, IconLayout layout)
    : QPushButton(nullptr), m_icon(icon), m_caption(caption), m_layout(layout)
{
    setMinimumSize(100, 100);
}

void IconGroupButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (m_layout == PlainButton)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(24);
    painter.setFont(font);
    if (m_icon.isNull()) {
        style()->drawItemText(&painter, rect(), Qt::AlignCenter, palette(), isEnabled(), m_caption,
                              QPalette::NoRole);
        return;
    }
    const QPixmap pixmap = m_icon.pixmap(frameSize(), isEnabled() ? QIcon::Normal : QIcon::Disabled,
                                         isChecked() ? QIcon::On : QIcon::Off);
    QPen pen(palette().brush(QPalette::Current, QPalette::Highlight), 1.0);
    painter.setPen(pen);

    const int w = width();
    const int h = height();
    QRect iconArea, textArea;
    switch (m_layout) {
    case IconLeftHalf:
        iconArea = QRect(0, 0, int(w * 0.5), h);
        textArea = iconArea;
        break;
    case IconAboveSmallText:
        iconArea = QRect(0, 0, w, h - 30);
        textArea = QRect(0, h - 31, w, 30);
        break;
    case IconAboveLargeText:
        iconArea = QRect(0, 0, w, h - 40);
        textArea = QRect(0, h - 41, w, 40);
        break;
    default:
        return;
    }
    if (!pixmap.isNull() && iconArea.width() > 0 && iconArea.height() > 0) {
        const QPixmap scaled = pixmap.scaled(iconArea.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const int dx = (iconArea.width() - 1) / 2 - (scaled.width() - 1) / 2;
        const int dy = (iconArea.height() - 1) / 2 - (scaled.height() - 1) / 2;
        painter.drawPixmap(iconArea.x() + dx, iconArea.y() + dy, scaled);
    }
    style()->drawItemText(&painter, textArea, Qt::AlignCenter, palette(), isEnabled(), m_caption, QPalette::NoRole);
}

} // namespace krel
