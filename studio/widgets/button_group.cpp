/*
 * Each added button joins a QButtonGroup, which keeps the choice exclusive and reports clicks, and
 * a horizontal layout, which places it. The index and the caller's value travel on the button as
 * dynamic properties, so the click handler needs no lookup table. The current index changes by a
 * click, which emits both signals, or by setCurrentIndex, which is silent.
 */
#include "studio/widgets/button_group.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace krel {

struct ButtonGroup::Impl
{
    QButtonGroup* group = nullptr;
    QHBoxLayout* layout = nullptr;
    // An invalid size means none was set, and buttons then keep their own icon size.
    QSize iconSize = QSize(-1, -1);
    int currentIndex = 0;
    bool textVisible = true;
};

ButtonGroup::ButtonGroup(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>())
{
    setProperty("styleClass", QStringLiteral("buttonGroup"));
    d->group = new QButtonGroup(this);
    d->layout = new QHBoxLayout(this);
    d->layout->setContentsMargins(0, 0, 0, 0);
    d->layout->setSpacing(2);
    // buttonClicked is not sent for setChecked, which is why selecting from code emits nothing.
    connect(d->group, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &ButtonGroup::buttonClicked);
}

ButtonGroup::~ButtonGroup() = default;

void ButtonGroup::addButton(QPushButton* button, const QString& text, const QVariant& data)
{
    button->setToolTip(text);
    if (d->textVisible)
        button->setText(text);
    // The count before the button joins the group is its index, so this must come before addButton
    // below: the first gets 0.
    button->setProperty("index", d->group->buttons().size());
    button->setProperty("data", data);
    button->setMinimumHeight(24);
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    if (d->iconSize.isValid())
        button->setIconSize(d->iconSize);
    d->group->addButton(button);
    d->layout->addWidget(button);
    // Checks the first button to match the initial current index of 0.
    if (d->group->buttons().size() == 1)
        button->setChecked(true);
}

QPushButton* ButtonGroup::addIcon(const QIcon& icon, const QString& text, const QVariant& data)
{
    // Created without text, as addButton decides whether to show it, and without a parent, as the
    // layout gives it one.
    auto* button = new QPushButton(icon, QString());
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
    if (buttons.isEmpty())
        return;
    // Out-of-range values are clamped: with three buttons, 7 selects 2 and -1 selects 0.
    index = qBound(0, index, buttons.size() - 1);
    // Exclusivity would refuse to uncheck the checked button on its own.
    d->group->setExclusive(false);
    for (QAbstractButton* button : buttons)
        button->setChecked(false);
    buttons.at(index)->setChecked(true);
    d->group->setExclusive(true);
    d->currentIndex = index;
}

void ButtonGroup::buttonClicked(QAbstractButton* button)
{
    if (!button)
        return;
    // Stored before the signals, so a slot that asks for currentIndex gets the new one. Clicking
    // the button already checked reports it again.
    d->currentIndex = button->property("index").toInt();
    emit indexSelected(d->currentIndex);
    emit buttonSelected(button->property("data"));
}

} // namespace krel
