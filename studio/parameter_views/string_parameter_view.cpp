/*
 * Ties one line edit to a text parameter. Text from the model is put into the edit with its
 * signals blocked, and a finished edit goes back through commitEdit. The constructor fills the
 * edit before it connects it, so the initial text commits nothing.
 */
#include "studio/parameter_views/string_parameter_view.h"

#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/string_parameter.h"
#include "studio/widgets/krel_line_edit.h"

#include <QHBoxLayout>

namespace krel {

struct StringParameterView::Impl
{
    KrelLineEdit* edit = nullptr;
    StringParameter* parameter = nullptr;
};

StringParameterView::StringParameterView(AbstractParameterModel* model, StringParameter* parameter, int flags,
                                         QWidget* parent)
    : ParameterView(model, parameter, flags, parent), d(std::make_unique<Impl>())
{
    d->parameter = parameter;
    d->edit = new KrelLineEdit(nullptr);
    d->edit->setAlignment(Qt::AlignLeft);
    d->edit->setProperty("styleClass", QStringLiteral("parameterField"));
    d->edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    d->edit->setMinimumWidth(50);
    if (parameter) {
        // The limit goes in before the text, which QLineEdit then cuts to it: with a limit of 5,
        // "abcdefg" shows as "abcde".
        d->edit->setMaxLength(parameter->maxLength());
        d->edit->setText(parameter->value().toString());
    }

    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->edit);
    // Setting the layout makes the view the parent of the edit, which was created without one.
    setLayout(layout);

    metadataDidUpdate();
    connect(d->edit, &QLineEdit::editingFinished, this, &StringParameterView::viewUpdated);
}

StringParameterView::~StringParameterView() = default;

KrelLineEdit* StringParameterView::edit() const
{
    return d->edit;
}

void StringParameterView::valueDidUpdate(const QVariant& value)
{
    const QSignalBlocker blocker(d->edit);
    d->edit->setText(value.toString());
}

void StringParameterView::metadataDidUpdate()
{
    const QSignalBlocker blocker(d->edit);
    // Read-only disables the edit just as a lock does, so its text cannot be selected either.
    d->edit->setEnabled(!isReadOnly() && !isLocked());
}

void StringParameterView::viewUpdated()
{
    commitEdit(QVariant(d->edit->text()));
}

} // namespace krel
