/*
 * Keeps a pattern editor and a parameter's value in step in both directions. An edit goes from the
 * editor through patternChanged to setValue; a value from outside arrives in valueDidUpdate and is
 * put into the editor with signals blocked, so it is not written back as a new edit.
 */
#include "studio/parameter_views/pattern_parameter_view.h"

#include "studio/widgets/pattern_editor.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>

namespace krel {

struct PatternParameterView::Impl
{
    PatternEditor* editor = nullptr;
    PatternParameter* parameter = nullptr;
};

Pattern PatternParameterView::patternOf(const QVariant& value)
{
    const int type = qMetaTypeId<Pattern>();
    if (value.userType() == type)
        return value.value<Pattern>();
    // convert() changes the variant in place, so it works on a copy. canConvert only says that a
    // conversion exists; convert can still fail, and then the default pattern is returned.
    QVariant converted = value;
    if (converted.canConvert(type) && converted.convert(type))
        return converted.value<Pattern>();
    return Pattern();
}

PatternParameterView::PatternParameterView(AbstractParameterModel* model, PatternParameter* parameter, int flags,
                                           QWidget* parent)
    : ParameterView(model, parameter, flags), d(std::make_unique<Impl>())
{
    Q_UNUSED(parent)
    d->parameter = parameter;
    // The editor has to exist before valueDidUpdate and metadataDidUpdate run, since both use it
    // unchecked.
    d->editor = new PatternEditor(patternOf(parameter ? parameter->value() : QVariant()), false);
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->editor);
    setLayout(layout);
    valueDidUpdate(value());
    setAcceptDrops(false);
    metadataDidUpdate();
    // Connected last, so that filling the editor during construction writes nothing to the model.
    connect(d->editor, &PatternEditor::patternChanged, this, &PatternParameterView::patternChanged);
}

PatternParameterView::~PatternParameterView() = default;

PatternEditor* PatternParameterView::editor() const
{
    return d->editor;
}

void PatternParameterView::patternChanged(const Pattern& pattern)
{
    setValue(QVariant::fromValue(pattern));
}

void PatternParameterView::valueDidUpdate(const QVariant& value)
{
    // Unbound (the model has gone), the editor keeps what it shows.
    const Pattern shown = patternOf(value);
    // The echo of the editor's own edit leaves its fields alone.
    if (model() && !(d->editor->pattern() == shown)) {
        const bool blocked = d->editor->blockSignals(true);
        d->editor->setPattern(shown);
        d->editor->blockSignals(blocked);
    }
    // Runs even when the pattern is unchanged, so the enabled state is refreshed with every value.
    metadataDidUpdate();
}

void PatternParameterView::metadataDidUpdate()
{
    const bool blocked = d->editor->blockSignals(true);
    // Without a model the editor is disabled too, as an edit would have nowhere to go.
    d->editor->setEnabled(model() && !isReadOnly() && !isLocked());
    d->editor->blockSignals(blocked);
}

// A dragged node is not a pattern: nothing is offered to a drag.
void PatternParameterView::dragEnterEvent(QDragEnterEvent* event)
{
    event->ignore();
}

void PatternParameterView::dragMoveEvent(QDragMoveEvent* event)
{
    event->ignore();
}

void PatternParameterView::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->ignore();
}

void PatternParameterView::dropEvent(QDropEvent* event)
{
    event->ignore();
}

} // namespace krel
