/*
 * Connects three sub-editors to one stored Material. A change signal from a sub-editor reaches a
 * slot that copies the stored material, alters one part and writes the whole back. In the other
 * direction, valueDidUpdate pushes the current material into the sub-editors with their signals
 * blocked, so a refresh never turns into a write. The begin and end signals of all three share one
 * bracket counter, which decides when the undo gesture opens and closes.
 */
#include "studio/parameter_views/material_parameter_view.h"

#include "studio/widgets/material_fill_widget.h"
#include "studio/widgets/stroke_editor.h"

#include <QVBoxLayout>

namespace krel {

struct MaterialParameterView::Impl
{
    MaterialParameter* parameter = nullptr;
    MaterialFillWidget* fill = nullptr;
    MaterialFillWidget* strokeFill = nullptr;
    StrokeEditor* stroke = nullptr;
    // Brackets of different sub-editors may overlap (a fill switch that
    // opens a pop-over); the gesture closes with the outermost end.
    int openBrackets = 0;
};

// Only a variant holding exactly a Material is unpacked. An invalid variant or one of another type
// gives a default Material, so callers need no check of their own.
Material MaterialParameterView::materialOf(const QVariant& value)
{
    const int type = qMetaTypeId<Material>();
    if (value.userType() == type)
        return value.value<Material>();
    return Material();
}

// The sub-editors receive their starting values before any signal is connected, so building the
// view writes nothing to the parameter.
MaterialParameterView::MaterialParameterView(AbstractParameterModel* model, MaterialParameter* parameter,
                                             int flags, QWidget* parent)
    : ParameterView(model, parameter, flags), d(std::make_unique<Impl>())
{
    Q_UNUSED(parent)
    d->parameter = parameter;
    const Material material = materialOf(value());
    auto* layout = new QVBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    d->fill = new MaterialFillWidget(QStringLiteral("Fill"), material.fill(), material.fillColor(),
                                     material.fillGradient(), material.fillPattern(), false, this);
    d->fill->setShowAutoClose(true);
    d->fill->setAutoClose(material.autoClose());
    // Created without a parent; setLayout below makes this view its parent, and with that its
    // owner.
    d->stroke = new StrokeEditor(material.stroke());
    d->strokeFill = new MaterialFillWidget(QStringLiteral("Stroke"), material.strokeFill(), material.strokeColor(),
                                           material.strokeGradient(), material.strokePattern(), true, this);
    layout->addWidget(d->fill);
    layout->addWidget(d->stroke);
    layout->addWidget(d->strokeFill);
    setLayout(layout);

    connect(d->fill, &MaterialFillWidget::colorChanged, this, &MaterialParameterView::fillColorUpdated);
    connect(d->fill, &MaterialFillWidget::gradientChanged, this, &MaterialParameterView::fillGradientUpdated);
    connect(d->fill, &MaterialFillWidget::fillTypeChanged, this, &MaterialParameterView::fillTypeUpdated);
    connect(d->fill, &MaterialFillWidget::patternChanged, this, &MaterialParameterView::fillPatternUpdated);
    connect(d->fill, &MaterialFillWidget::autoCloseChanged, this, &MaterialParameterView::autoCloseChanged);
    connect(d->strokeFill, &MaterialFillWidget::colorChanged, this, &MaterialParameterView::strokeColorUpdated);
    connect(d->strokeFill, &MaterialFillWidget::gradientChanged, this,
            &MaterialParameterView::strokeGradientUpdated);
    connect(d->strokeFill, &MaterialFillWidget::fillTypeChanged, this, &MaterialParameterView::strokeTypeUpdated);
    connect(d->strokeFill, &MaterialFillWidget::patternChanged, this,
            &MaterialParameterView::strokePatternUpdated);
    connect(d->stroke, &StrokeEditor::strokeChanged, this, &MaterialParameterView::strokeUpdated);
    // All three sub-editors feed the same pair of slots, so brackets that overlap across editors
    // are counted together.
    connect(d->fill, &MaterialFillWidget::beginEditing, this, &MaterialParameterView::editBegan);
    connect(d->strokeFill, &MaterialFillWidget::beginEditing, this, &MaterialParameterView::editBegan);
    connect(d->stroke, &StrokeEditor::beginEditing, this, &MaterialParameterView::editBegan);
    connect(d->fill, &MaterialFillWidget::endEditing, this, &MaterialParameterView::editEnded);
    connect(d->strokeFill, &MaterialFillWidget::endEditing, this, &MaterialParameterView::editEnded);
    connect(d->stroke, &StrokeEditor::endEditing, this, &MaterialParameterView::editEnded);
    // Runs last because it reaches into all three sub-editors, which must exist by then.
    metadataDidUpdate();
}

MaterialParameterView::~MaterialParameterView() = default;

MaterialFillWidget* MaterialParameterView::fillWidget() const
{
    return d->fill;
}

MaterialFillWidget* MaterialParameterView::strokeFillWidget() const
{
    return d->strokeFill;
}

StrokeEditor* MaterialParameterView::strokeEditor() const
{
    return d->stroke;
}

// The shared write path of the slots below: `apply` receives a copy of the material and alters it
// in place. Two edits in a row, say a colour and then a gradient, both survive, because the second
// starts from the result of the first.
template <class Change>
void MaterialParameterView::change(Change&& apply)
{
    // Always from the stored value, so that only the touched part changes:
    // the parameter holds each write at once, while a cache model answers
    // the value of its last evaluation until it evaluates again.
    Material material = materialOf(d->parameter ? d->parameter->value() : value());
    apply(material);
    setValue(QVariant::fromValue(material));
}

void MaterialParameterView::autoCloseChanged(bool on)
{
    change([on](Material& m) { m.setAutoClose(on); });
}

void MaterialParameterView::fillColorUpdated(const Color& color)
{
    change([&color](Material& m) { m.setFillColor(color); });
}

void MaterialParameterView::fillGradientUpdated(const Gradient& gradient)
{
    change([&gradient](Material& m) { m.setFillGradient(gradient); });
}

void MaterialParameterView::fillTypeUpdated(FillType type)
{
    change([type](Material& m) { m.setFill(type); });
}

void MaterialParameterView::fillPatternUpdated(const Pattern& pattern)
{
    change([&pattern](Material& m) { m.setFillPattern(pattern); });
}

void MaterialParameterView::strokeColorUpdated(const Color& color)
{
    change([&color](Material& m) { m.setStrokeColor(color); });
}

void MaterialParameterView::strokeGradientUpdated(const Gradient& gradient)
{
    change([&gradient](Material& m) { m.setStrokeGradient(gradient); });
}

void MaterialParameterView::strokeTypeUpdated(FillType type)
{
    change([type](Material& m) { m.setStrokeFill(type); });
}

void MaterialParameterView::strokePatternUpdated(const Pattern& pattern)
{
    change([&pattern](Material& m) { m.setStrokePattern(pattern); });
}

void MaterialParameterView::strokeUpdated(const Stroke& stroke)
{
    change([&stroke](Material& m) { m.setStroke(stroke); });
}

// Every begin is announced, but only the one that raises the count from 0 opens the gesture. If a
// fill switch opens a pop-over, the count runs 1, 2, 1, 0: the gesture opens at the first step and
// closes at the last.
void MaterialParameterView::editBegan()
{
    emit beganEditing();
    if (d->openBrackets++ == 0)
        beginGesture(false);
}

// The gesture is closed before finishedEditing is emitted. The signal goes out for every end,
// inner and stray ones included, so it does not by itself mean that the gesture is over.
void MaterialParameterView::editEnded()
{
    // An end without its begin (a sub-editor's stray end) closes nothing.
    if (d->openBrackets > 0 && --d->openBrackets == 0)
        endGesture();
    emit finishedEditing();
}

// Uses the view's own current value rather than the argument; `this->` is needed because the
// argument hides the method of that name.
void MaterialParameterView::valueDidUpdate(const QVariant& value)
{
    Q_UNUSED(value)
    const Material material = materialOf(this->value());
    {
        // Without the block, a setter that emits its change signal would run a slot here and write
        // to the parameter in the middle of the refresh. The earlier block state is kept and put
        // back, so a block set by someone else survives.
        const bool blocked = d->fill->blockSignals(true);
        d->fill->setSolidColor(material.fillColor());
        d->fill->setFillType(material.fill());
        d->fill->setGradient(material.fillGradient());
        d->fill->setPattern(material.fillPattern());
        d->fill->setAutoClose(material.autoClose());
        d->fill->blockSignals(blocked);
    }
    {
        const bool blocked = d->strokeFill->blockSignals(true);
        d->strokeFill->setSolidColor(material.strokeColor());
        d->strokeFill->setFillType(material.strokeFill());
        d->strokeFill->setGradient(material.strokeGradient());
        d->strokeFill->setPattern(material.strokePattern());
        d->strokeFill->blockSignals(blocked);
    }
    {
        const bool blocked = d->stroke->blockSignals(true);
        d->stroke->setStroke(material.stroke());
        d->stroke->blockSignals(blocked);
    }
    // Emitted after all three sub-editors hold the new material, so a listener never sees them
    // half updated.
    emit valueChanged();
}

// Either condition alone, read-only or locked, disables all three sub-editors.
void MaterialParameterView::metadataDidUpdate()
{
    const bool enabled = !isReadOnly() && !isLocked();
    d->fill->setEnabled(enabled);
    d->strokeFill->setEnabled(enabled);
    d->stroke->setEnabled(enabled);
}

} // namespace krel
