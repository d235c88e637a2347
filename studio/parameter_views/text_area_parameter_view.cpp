/*
 * Ties a multi-line text area to a text parameter. Text from the model replaces the content only
 * when it differs, with signals blocked, and a finished edit is written inside a gesture of its
 * own. The constructor fills the area and sets its enabled state before it connects the commit
 * slot.
 */
#include "studio/parameter_views/text_area_parameter_view.h"

#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/string_parameter.h"
#include "studio/widgets/krel_text_area.h"

#include <QHBoxLayout>

namespace krel {

struct TextAreaParameterView::Impl
{
    KrelTextArea* area = nullptr;
    StringParameter* parameter = nullptr;
};

TextAreaParameterView::TextAreaParameterView(AbstractParameterModel* model, StringParameter* parameter, int flags,
                                             QWidget* parent)
    : ParameterView(model, parameter, flags), d(std::make_unique<Impl>())
{
    Q_UNUSED(parent)
    d->parameter = parameter;
    d->area = new KrelTextArea();
    d->area->setAlignment(Qt::AlignLeft);
    d->area->setProperty("styleClass", QStringLiteral("parameterField"));
    d->area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    d->area->setMinimumWidth(50);
    // Equal minimum and maximum fix the height, whatever room the surrounding layout offers.
    d->area->setMinimumHeight(120);
    d->area->setMaximumHeight(120);
    d->area->setPlainText(value().toString());
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->area);
    setLayout(layout);
    metadataDidUpdate();
    connect(d->area, &KrelTextArea::editingFinished, this, &TextAreaParameterView::viewUpdated);
}

TextAreaParameterView::~TextAreaParameterView() = default;

KrelTextArea* TextAreaParameterView::textArea() const
{
    return d->area;
}

void TextAreaParameterView::valueDidUpdate(const QVariant& value)
{
    const QString text = value.toString();
    // The echo of the area's own commit keeps its cursor.
    if (text == d->area->toPlainText())
        return;
    // blockSignals returns the previous state. Restoring that, and not simply false, keeps a block
    // that a caller had already set.
    const bool blocked = d->area->blockSignals(true);
    d->area->setPlainText(text);
    d->area->blockSignals(blocked);
}

void TextAreaParameterView::metadataDidUpdate()
{
    const bool blocked = d->area->blockSignals(true);
    // Either state alone is enough to disable the area.
    d->area->setEnabled(!isReadOnly() && !isLocked());
    d->area->blockSignals(blocked);
}

void TextAreaParameterView::viewUpdated()
{
    AbstractParameterModel* target = model();
    if (!target)
        return;
    // One commit is one undo step; one that changed nothing leaves none.
    beginGesture(false);
    // The write has to stay between beginGesture and endGesture. The model check comes before
    // both, so an early return leaves no gesture open.
    setValue(d->area->toPlainText());
    endGesture();
}

} // namespace krel
