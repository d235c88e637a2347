/*
 * Shows a gradient in a full editor when expanded and in a swatch when collapsed, never both.
 * layoutView builds the one that is needed, and what it reports goes through gradientUpdated to
 * setValue, inside a gesture that the widget's own begin and end signals open and close.
 * valueDidUpdate takes values the other way with the widget's signals blocked, so they do not
 * return as edits.
 */
#include "studio/parameter_views/gradient_parameter_view.h"

#include "studio/parameter_views/gradient_parameter_editor.h"
#include "studio/widgets/gradient_editor.h"
#include "studio/widgets/gradient_swatch.h"

#include <QHBoxLayout>
#include <QPointer>

namespace krel {

struct GradientParameterView::Impl
{
    GradientParameter* parameter = nullptr;
    // A QPointer turns null when its widget is deleted, which the null checks in the update
    // methods rely on.
    QPointer<GradientEditor> editor;
    QPointer<GradientSwatch> swatch;
};

GradientParameterView::GradientParameterView(AbstractParameterModel* model, GradientParameter* parameter,
                                             int flags, QWidget* parent)
    : ParameterView(model, parameter, flags), d(std::make_unique<Impl>())
{
    Q_UNUSED(parent)
    d->parameter = parameter;
    // During construction this reaches the class's own layoutView, not an override in a subclass.
    layoutView();
}

GradientParameterView::~GradientParameterView() = default;

bool GradientParameterView::isExpandable() const
{
    return true;
}

GradientEditor* GradientParameterView::editor() const
{
    return d->editor;
}

GradientSwatch* GradientParameterView::swatch() const
{
    return d->swatch;
}

void GradientParameterView::layoutView()
{
    // The widget whose gesture was open goes away with the old layout.
    if (isInGesture())
        endGesture();
    ParameterView::layoutView();
    // Reset by hand so that nothing depends on when the old widgets are really deleted; a QPointer
    // clears only at that moment.
    d->editor = nullptr;
    d->swatch = nullptr;
    const Gradient gradient = GradientParameterEditor::gradientOf(value());
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    if (isExpanded()) {
        auto* editor = new GradientEditor(gradient, GradientEditor::NoTypes);
        editor->setMinimumHeight(100);
        layout->addWidget(editor);
        connect(editor, &GradientEditor::gradientChanged, this, &GradientParameterView::gradientUpdated);
        connect(editor, &GradientEditor::beginEditing, this, [this] { beginGesture(true); });
        connect(editor, &GradientEditor::endEditing, this, [this] { endGesture(); });
        d->editor = editor;
    } else {
        auto* swatch = new GradientSwatch(gradient);
        layout->addWidget(swatch);
        connect(swatch, &GradientSwatch::gradientChanged, this, &GradientParameterView::gradientUpdated);
        // The swatch also announces its edits through the view's signals: beganEditing follows the
        // opening of the gesture and finishedEditing follows its end.
        connect(swatch, &GradientSwatch::beganEditing, this, [this] {
            beginGesture(false);
            emit beganEditing();
        });
        connect(swatch, &GradientSwatch::finishedEditing, this, [this] {
            endGesture();
            emit finishedEditing();
        });
        d->swatch = swatch;
    }
    setLayout(layout);
    // The new widget already holds the gradient, but this call also emits valueChanged, so each
    // rebuild announces the value once.
    valueDidUpdate(value());
    metadataDidUpdate();
}

void GradientParameterView::gradientUpdated(const Gradient& gradient)
{
    setValue(QVariant::fromValue(gradient));
}

void GradientParameterView::valueDidUpdate(const QVariant& value)
{
    const Gradient gradient = GradientParameterEditor::gradientOf(value);
    if (isExpanded() && d->editor) {
        // Keeps the earlier blocking state and puts it back, so a block set by someone else
        // outlasts this call.
        const bool blocked = d->editor->blockSignals(true);
        d->editor->setGradient(gradient);
        d->editor->blockSignals(blocked);
    } else if (!isExpanded() && d->swatch) {
        const bool blocked = d->swatch->blockSignals(true);
        d->swatch->setGradient(gradient);
        d->swatch->blockSignals(blocked);
    }
    emit valueChanged();
}

void GradientParameterView::metadataDidUpdate()
{
    // Null when the expanded state has changed but layoutView has not yet built the widget for it;
    // that call then applies the enabled state itself.
    QWidget* current = isExpanded() ? static_cast<QWidget*>(d->editor.data()) : d->swatch.data();
    if (!current)
        return;
    const bool blocked = current->blockSignals(true);
    current->setEnabled(!isReadOnly() && !isLocked());
    current->blockSignals(blocked);
}

} // namespace krel
