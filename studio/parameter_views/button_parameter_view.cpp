/*
 * Shows a push button and writes a new count on each click. The count is not kept in the view:
 * viewUpdated reads the current value, adds one and hands it to writeWithoutUndo. Name and icon
 * are read from the model in the constructor, while metadataDidUpdate changes only whether the
 * button is enabled.
 */
#include "studio/parameter_views/button_parameter_view.h"

#include "studio/core/core.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/button_parameter.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace krel {

struct ButtonParameterView::Impl
{
    QPushButton* button = nullptr;
    ButtonParameter* parameter = nullptr;
};

ButtonParameterView::ButtonParameterView(AbstractParameterModel* model, ButtonParameter* parameter, int flags,
                                         QWidget* parent)
    : ParameterView(model, parameter, flags, parent), d(std::make_unique<Impl>())
{
    d->parameter = parameter;
    const QString name = model ? model->parameterData(id(), Parameter::NameRole).toString() : QString();
    d->button = new QPushButton(name);
    const QByteArray iconId = model ? model->parameterData(id(), Parameter::IconRole).toByteArray() : QByteArray();
    // Without an icon id, or without a model to ask for one, the button keeps just its text.
    if (!iconId.isEmpty())
        d->button->setIcon(createIcon(iconId, QSize(28, 28)));
    d->button->setProperty("styleClass", QStringLiteral("parameterField"));
    d->button->setMinimumHeight(22);
    d->button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->button);
    setLayout(layout);

    d->button->setEnabled(!isReadOnly());
    connect(d->button, &QPushButton::clicked, this, &ButtonParameterView::viewUpdated);
}

ButtonParameterView::~ButtonParameterView() = default;

QPushButton* ButtonParameterView::button() const
{
    return d->button;
}

void ButtonParameterView::metadataDidUpdate()
{
    d->button->setEnabled(!isReadOnly() && !isLocked());
}

void ButtonParameterView::viewUpdated()
{
    // A value of 4 becomes 5, so consecutive presses leave different values. toInt gives 0 for a
    // value that is not a number, and the first press then writes 1.
    writeWithoutUndo(QVariant(value().toInt() + 1));
}

} // namespace krel
