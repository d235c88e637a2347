/*
 * Builds the name cell of a parameter row and passes clicks on its arrow to the row's view. The
 * constructor fills the cell from the model and guesses from the channel count whether an arrow is
 * needed; setParameterView, called once the view exists, replaces the guess with the view's own
 * answer. From then on expansionToggled opens and closes that view.
 */
#include "studio/parameter_views/parameter_view_label.h"

#include "studio/parameter_views/parameter_view.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/widgets/arrow_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace krel {

struct ParameterViewLabel::Impl
{
    unsigned int id = 0;
    AbstractParameterModel* model = nullptr;
    QHBoxLayout* layout = nullptr;
    QLabel* label = nullptr;
    ArrowWidget* arrow = nullptr;
    // Guarded: the row may delete its view before the label.
    QPointer<ParameterView> view;
    int tag = -1;
};

ParameterViewLabel::ParameterViewLabel(AbstractParameterModel* model, const unsigned int& id, const QString& text,
                                       int tag, QWidget* parent)
    : QWidget(parent), d(new Impl)
{
    d->id = id;
    d->model = model;
    d->tag = tag;
    d->layout = new QHBoxLayout(this);
    d->layout->setContentsMargins(0, 4, 6, 4);

    QString name = text;
    // A given text wins over the model's name. Without a model the text stays as it is and tool
    // tip and enabled state are left at their defaults.
    if (name.isEmpty() && model)
        name = model->parameterData(id, Parameter::NameRole).toString();
    d->label = new QLabel(name);
    d->label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (model) {
        d->label->setToolTip(model->parameterData(id, Parameter::TooltipRole).toString());
        d->label->setEnabled(model->parameterData(id, Parameter::EnabledRole).toBool());
    }
    d->label->setProperty("styleClass", QStringLiteral("parameter-label"));

    d->arrow = new ArrowWidget();
    d->label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    d->arrow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);

    // The filler takes the spare width, pushing arrow and name to the right.
    auto* filler = new QWidget();
    filler->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    d->layout->addWidget(filler);
    d->layout->addWidget(d->arrow);
    d->layout->addWidget(d->label);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);

    Parameter* parameter = model ? model->parameter(id) : nullptr;
    // Must follow addWidget: showing the arrow while it had no parent would open it as a window of
    // its own.
    d->arrow->setVisible(parameter && parameter->channelCount() > 1);
    connect(d->arrow, &ArrowWidget::toggled, this, &ParameterViewLabel::expansionToggled);
}

ParameterViewLabel::~ParameterViewLabel() = default;

void ParameterViewLabel::setParameterView(ParameterView* view)
{
    d->view = view;
    d->arrow->setVisible(view && view->isExpandable());
}

void ParameterViewLabel::expansionToggled(bool open)
{
    // The pointer is null before setParameterView and after the view's deletion; the click then
    // does nothing.
    if (d->view)
        d->view->setIsExpanded(open);
}

} // namespace krel
