/*
 * Shows a truth value on a checkable button and commits the user's toggles. valueDidUpdate brings
 * a value in and sets the button with its signals blocked; viewUpdated takes a toggle out through
 * commitEdit. Both finish in applyCheckStyle, because the blocked path emits nothing that could
 * restyle the button.
 */
#include "studio/parameter_views/bool_parameter_view.h"

#include "studio/core/core.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/bool_parameter.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace krel {

struct BoolParameterView::Impl
{
    QPushButton* button = nullptr;
    BoolParameter* parameter = nullptr;
    unsigned int channel = 0;
    // While true, applyCheckStyle replaces the button's text with "Yes" or "No". An icon of the
    // parameter's own or the bit of value 2 in the flags clears it, and the name given at
    // construction then stays.
    bool showText = true;
};

BoolParameterView::BoolParameterView(AbstractParameterModel* model, BoolParameter* parameter, int flags,
                                     unsigned int channel, QWidget* parent)
    : ParameterView(model, parameter, flags, parent), d(std::make_unique<Impl>())
{
    d->parameter = parameter;
    d->channel = channel;

    const QByteArray iconId = model ? model->parameterData(id(), Parameter::IconRole).toByteArray() : QByteArray();
    const QString name = model ? model->parameterData(id(), Parameter::NameRole).toString() : QString();
    if (!iconId.isEmpty()) {
        d->button = new QPushButton(createIcon(iconId, QSize()), name);
        d->showText = false;
    } else {
        d->button = new QPushButton(createIcon("krel.core.parameter.bool", QSize(24, 24)), name);
    }
    if (flags & 2)
        d->showText = false;

    d->button->setProperty("styleClass", QStringLiteral("parameterField"));
    d->button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    d->button->setMinimumWidth(24);
    d->button->setCheckable(true);

    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->button);
    setLayout(layout);

    d->button->setEnabled(!isReadOnly() && !isLocked());
    // Runs before toggled is connected, so showing the first value commits nothing. It also gives
    // the button its first border and text, even for false, where setChecked changes nothing.
    valueDidUpdate(value());
    connect(d->button, &QPushButton::toggled, this, &BoolParameterView::viewUpdated);
}

BoolParameterView::~BoolParameterView() = default;

QPushButton* BoolParameterView::button() const
{
    return d->button;
}

void BoolParameterView::valueDidUpdate(const QVariant& value)
{
    {
        // Without the blocker, setChecked would emit toggled and viewUpdated would commit the
        // incoming value as an edit by the user.
        const QSignalBlocker blocker(d->button);
        d->button->setChecked(value.toBool());
    }
    applyCheckStyle();
}

void BoolParameterView::metadataDidUpdate()
{
    d->button->setEnabled(!isReadOnly());
}

void BoolParameterView::viewUpdated()
{
    commitEdit(QVariant(d->button->isChecked()));
    applyCheckStyle();
}

void BoolParameterView::applyCheckStyle()
{
    if (d->button->isChecked()) {
        d->button->setStyleSheet(QStringLiteral("border-right: 6px solid green; padding-right:8px;"));
        if (d->showText)
            d->button->setText(QStringLiteral("Yes"));
    } else {
        d->button->setStyleSheet(QStringLiteral("border-right: 6px solid red; padding-right:8px;"));
        if (d->showText)
            d->button->setText(QStringLiteral("No"));
    }
}

} // namespace krel
