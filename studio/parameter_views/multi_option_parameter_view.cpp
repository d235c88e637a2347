/*
 * Builds one checkable button per option and uses the button's position as the option index in
 * both directions. A toggle collects all checked buttons into a new selection and commits it; a
 * value update sets each button from the selection it is given. Signals are blocked in both paths,
 * so that setting buttons from code does not start another commit.
 */
#include "studio/parameter_views/multi_option_parameter_view.h"

#include "studio/core/core.h"
#include "studio/parameters/multi_option_parameter.h"
#include "studio/parameters/multi_option_selection.h"
#include "studio/parameters/variant_value.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>

namespace krel {

// The position in `buttons` is the option index, so the order must stay that of the parameter's
// options.
struct MultiOptionParameterView::Impl
{
    QFormLayout* form = nullptr;
    QScrollArea* scroll = nullptr;
    QVector<QPushButton*> buttons;
    MultiOptionParameter* parameter = nullptr;
};

// A null parameter gives a form without buttons. The toggled signals are connected last, after the
// buttons show the current value.
MultiOptionParameterView::MultiOptionParameterView(AbstractParameterModel* model, MultiOptionParameter* parameter,
                                                   int flags, unsigned int extra, QWidget* parent)
    : ParameterView(model, parameter, flags), d(std::make_unique<Impl>())
{
    Q_UNUSED(extra)
    Q_UNUSED(parent)
    d->parameter = parameter;
    d->scroll = new QScrollArea(nullptr);
    d->form = new QFormLayout();
    // The labels are read once: options changed later show when the view
    // is made again.
    const QStringList options = parameter ? parameter->options() : QStringList();
    for (const QString& option : options) {
        auto* button = new QPushButton(createIcon("krel.core.parameter.bool", QSize(24, 24)), QString());
        button->setProperty("styleClass", QStringLiteral("parameterField"));
        button->setCheckable(true);
        d->form->addRow(option, button);
        d->buttons.append(button);
    }
    d->scroll->setLayout(d->form);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(d->scroll);
    setLayout(row);

    metadataDidUpdate();
    valueDidUpdate(value());
    for (QPushButton* button : d->buttons)
        connect(button, &QPushButton::toggled, this, &MultiOptionParameterView::toggled);
}

MultiOptionParameterView::~MultiOptionParameterView() = default;

QVector<QPushButton*> MultiOptionParameterView::buttons() const
{
    return d->buttons;
}

void MultiOptionParameterView::metadataDidUpdate()
{
    // Like every other view: no changes on a locked parameter or a
    // read-only view.
    const bool enabled = !isReadOnly() && !isLocked();
    for (QPushButton* button : d->buttons)
        button->setEnabled(enabled);
}

void MultiOptionParameterView::valueDidUpdate(const QVariant& value)
{
    const MultiOptionSelection selection = variantAs(value, MultiOptionSelection());
    for (int i = 0; i < d->buttons.size(); ++i) {
        // Unblocked, setChecked would call toggled() with the buttons half updated. If {1} is
        // shown and {0, 2} arrives, checking button 0 would commit {0, 1}.
        const QSignalBlocker blocker(d->buttons[i]);
        d->buttons[i]->setChecked(selection.isSelected(unsigned(i)));
    }
}

// The flag of the single button is not needed, since the selection is rebuilt from all of them:
// with buttons 0 and 3 checked, it holds 0 and 3.
void MultiOptionParameterView::toggled(bool checked)
{
    Q_UNUSED(checked)
    // Indices without a button are dropped here.
    MultiOptionSelection selection;
    for (int i = 0; i < d->buttons.size(); ++i)
        if (d->buttons[i]->isChecked())
            selection.selectIndex(unsigned(i));
    // The buttons stay silent during the commit, so if it leads back to valueDidUpdate, no second
    // commit starts. The blocker there restores the state it found, which keeps them silent until
    // the loop below.
    for (QPushButton* button : d->buttons)
        button->blockSignals(true);
    commitEdit(QVariant::fromValue(selection));
    for (QPushButton* button : d->buttons)
        button->blockSignals(false);
}

} // namespace krel
