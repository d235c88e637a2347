/*
 * Edits a colour through one of two widgets, a selector when expanded and a swatch otherwise,
 * which layoutView builds and connects. Colours picked by the user go through viewUpdated to
 * setValue; values from the model come in through valueDidUpdate, which sets the widget with its
 * signals blocked. The begin and end signals of the widgets open and close the gesture around
 * these writes.
 */
#include "studio/parameter_views/color_parameter_view.h"

#include "studio/parameters/color_parameter.h"
#include "studio/widgets/color_selector_widget.h"
#include "studio/widgets/color_wheel_swatch.h"

#include "studio/widgets/color_wheel.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>

namespace krel {

struct ColorParameterView::Impl
{
    // QPointer turns null by itself when the widget is deleted, so the null tests in this class
    // also cover a widget that went away with its layout.
    QPointer<ColorWheelSwatch> swatch;
    QPointer<ColorSelectorWidget> selector;
    ColorParameter* parameter = nullptr;
    // Kept for the factory's call; a colour is edited whole.
    unsigned int channel = 0;
    // True between the selector's beginEditing and endEditing; a swatch session leaves it false.
    bool editing = false;
};

Color ColorParameterView::colorOf(const QVariant& value)
{
    const int type = qMetaTypeId<Color>();
    if (value.userType() == type)
        return value.value<Color>();
    // convert changes a variant in place, hence the copy. canConvert tells only that the types can
    // be converted; convert can still fail on the content, so both are tested before the colour is
    // read.
    QVariant converted = value;
    if (converted.isValid() && converted.canConvert(type) && converted.convert(type))
        return converted.value<Color>();
    return Color();
}

ColorParameterView::ColorParameterView(AbstractParameterModel* model, ColorParameter* parameter, int flags,
                                       unsigned int channel, QWidget* parent)
    : ParameterView(model, parameter, flags), d(std::make_unique<Impl>())
{
    Q_UNUSED(parent)
    d->parameter = parameter;
    d->channel = channel;
    // Needs d, which the initialiser list has made by now. A virtual call in a constructor runs
    // this class's version, not an override of a derived class.
    layoutView();
    setMinimumWidth(50);
}

ColorParameterView::~ColorParameterView() = default;

ColorSelectorWidget* ColorParameterView::selector() const
{
    return d->selector;
}

ColorWheelSwatch* ColorParameterView::swatch() const
{
    return d->swatch;
}

void ColorParameterView::layoutView()
{
    // The widget whose gesture was open goes away with the old layout.
    if (isInGesture())
        endGesture();
    // The old selector may never send its endEditing. A flag left true would stop valueDidUpdate
    // below from giving the new selector its colour.
    d->editing = false;
    // QWidget does not accept a second layout while one is installed, so the old one has to be
    // gone before setLayout below.
    ParameterView::layoutView();
    d->selector = nullptr;
    d->swatch = nullptr;
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    if (isExpanded()) {
        auto* selector = new ColorSelectorWidget(Color(1, 0, 0, 0, 1), ExpandedSelectorParts);
        selector->setMinimumHeight(72);
        layout->addWidget(selector);
        connect(selector, &ColorSelectorWidget::selectionChanged, this, &ColorParameterView::viewUpdated);
        connect(selector, &ColorSelectorWidget::beginEditing, this, &ColorParameterView::beganEditingSlot);
        connect(selector, &ColorSelectorWidget::endEditing, this, &ColorParameterView::finishedEditingSlot);
        d->selector = selector;
        if (QWidget* field = selector->wheel())
            field->installEventFilter(this);
    } else {
        auto* swatch = new ColorWheelSwatch(Color(0, 0, 0, 0, 1));
        layout->addWidget(swatch);
        connect(swatch, &ColorWheelSwatch::colorChanged, this, &ColorParameterView::viewUpdated);
        connect(swatch, &ColorWheelSwatch::beganEditing, this, [this] {
            beginGesture(false);
            emit beganEditing();
        });
        connect(swatch, &ColorWheelSwatch::finishedEditing, this, [this] {
            endGesture();
            emit finishedEditing();
        });
        d->swatch = swatch;
    }
    setLayout(layout);
    // Replaces the starting colour that the new widget was built with by the current value.
    valueDidUpdate(value());
    metadataDidUpdate();
}

void ColorParameterView::valueDidUpdate(const QVariant& value)
{
    const Color color = colorOf(value);
    if (isExpanded()) {
        if (d->selector && !d->editing) {
            // Unblocked, a change signal from setColor would return through viewUpdated as a
            // write. The earlier blocking state is restored afterwards, so a block set by a caller
            // survives.
            const bool blocked = d->selector->blockSignals(true);
            d->selector->setColor(color);
            d->selector->blockSignals(blocked);
        }
    } else if (d->swatch) {
        const bool blocked = d->swatch->blockSignals(true);
        d->swatch->setColor(color);
        d->swatch->blockSignals(blocked);
    }
    emit valueChanged();
}

void ColorParameterView::beganEditingSlot()
{
    d->editing = true;
    beginGesture(true);
    emit beganEditing();
}

void ColorParameterView::finishedEditingSlot()
{
    // Cleared before endGesture, so that a value update arriving during that call reaches the
    // selector again.
    d->editing = false;
    endGesture();
    emit finishedEditing();
}

bool ColorParameterView::eventFilter(QObject* watched, QEvent* event)
{
    // An event filter runs before the watched widget's own handler, which puts beginGesture ahead
    // of the wheel's first colour. The press is not consumed here but goes on to the base's
    // filter.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
        && d->selector && watched == d->selector->wheel())
        beginGesture(true);
    return ParameterView::eventFilter(watched, event);
}

void ColorParameterView::viewUpdated(const Color& color)
{
    setValue(QVariant::fromValue(color));
}

void ColorParameterView::metadataDidUpdate()
{
    // The embedded selector stays enabled: only the swatch follows the lock.
    if (isExpanded() || !d->swatch)
        return;
    const bool blocked = d->swatch->blockSignals(true);
    d->swatch->setEnabled(!isReadOnly() && !isLocked());
    d->swatch->blockSignals(blocked);
}

} // namespace krel
