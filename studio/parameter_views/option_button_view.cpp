/*
 * Shows an option parameter as a row of exclusive push buttons and turns a click into an edit of
 * the option's index. The constructor makes one button per option and then shows the current
 * value. From there a click goes through buttonClicked to commitEdit, while valueDidUpdate moves a
 * value back to the buttons with their signals blocked, so showing a value never commits one.
 */
#include "studio/parameter_views/option_button_view.h"

#include "studio/parameter_views/option_parameter_view.h"

#include "studio/core/core.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/option_parameter.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace krel {

struct OptionButtonView::Impl
{
    // In option order, so a button's position is the parameter value it stands for. The pointers
    // do not own: the view does, as the buttons' parent widget.
    std::vector<QPushButton*> buttons;
    OptionParameter* parameter = nullptr;
    unsigned int channel = 0;
};

OptionButtonView::OptionButtonView(AbstractParameterModel* model, OptionParameter* parameter, int flags,
                                   unsigned int channel, QWidget* parent)
    : ParameterView(model, parameter, flags, parent), d(std::make_unique<Impl>())
{
    d->parameter = parameter;
    d->channel = channel;

    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Without a parameter there are no labels, and the row stays empty.
    const QStringList labels = parameter ? parameter->options() : QStringList();
    for (int i = 0; i < labels.size(); ++i) {
        const QString& label = labels.at(i);
        QPushButton* button = optionLabelIsIcon(label)
                                  ? new QPushButton(createIcon(label.toLatin1(), QSize(24, 24)), QString())
                                  : new QPushButton(translateString(label.toUtf8()));
        button->setCheckable(true);
        button->setAutoExclusive(true);
        // buttonClicked reads the value to commit from this property.
        button->setProperty("index", i);
        layout->addWidget(button);
        d->buttons.push_back(button);
        connect(button, &QPushButton::clicked, this, [this, button] { buttonClicked(button); });
    }
    // Gives the buttons their common parent. Auto-exclusivity works among siblings, so this has to
    // come before the first value is shown below.
    setLayout(layout);

    metadataDidUpdate();
    valueDidUpdate(value());
}

OptionButtonView::~OptionButtonView() = default;

const std::vector<QPushButton*>& OptionButtonView::buttons() const
{
    return d->buttons;
}

void OptionButtonView::metadataDidUpdate() {}

void OptionButtonView::valueDidUpdate(const QVariant& value)
{
    const int index = value.toInt();
    // With three buttons, 0 to 2 pick one, while -1 or 3 goes on to the clearing loop. A value
    // that does not convert to a number reads as 0 and picks the first.
    if (index >= 0 && index < int(d->buttons.size())) {
        QPushButton* button = d->buttons[size_t(index)];
        // click() checks the button and unchecks its siblings, but would also emit clicked and so
        // commit the value that is only being shown.
        const QSignalBlocker blocker(button);
        button->click();
        return;
    }
    // No button stands for the value: show none chosen. Auto-exclusivity
    // keeps one checked, so it is lifted while they are cleared.
    for (QPushButton* button : d->buttons) {
        const QSignalBlocker blocker(button);
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

void OptionButtonView::buttonClicked(QPushButton* button)
{
    if (!button)
        return;
    commitEdit(QVariant(button->property("index").toInt()));
}

} // namespace krel
