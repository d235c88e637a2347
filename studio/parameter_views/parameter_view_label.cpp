#include "studio/parameter_views/parameter_view_label.h"

#include "studio/parameter_views/parameter_view.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/widgets/arrow_widget.h"

#include <QHBoxLayout>
#include <QLabel>

namespace krel {

struct ParameterViewLabel::Impl {
    unsigned int id = 0;
    AbstractParameterModel* model = nullptr;
    QHBoxLayout* layout = nullptr;
    QLabel* label = nullptr;
    ArrowWidget* arrow = nullptr;
    ParameterView* view = nullptr;
    int tag = -1;
};

ParameterViewLabel::ParameterViewLabel(AbstractParameterModel* model, const unsigned int& id, const QString& text,
                                       int tag, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>())
{
    d->id = id;
    d->model = model;
    d->tag = tag;
    d->layout = new QHBoxLayout(this);
    d->layout->setContentsMargins(0, 4, 6, 4);
    QString shown = text;
    if (shown.isEmpty() && model)
        shown = model->parameterData(id, Parameter::NameRole).toString();
    d->label = new QLabel(shown, this);
    d->label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    d->label->setProperty("styleClass", QStringLiteral("parameter-label"));
    if (model) {
        d->label->setToolTip(model->parameterData(id, Parameter::TooltipRole).toString());
        d->label->setEnabled(model->parameterData(id, Parameter::EnabledRole).toBool());
    }
    d->arrow = new ArrowWidget();
    d->arrow->setParent(this);
    d->label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    d->arrow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    auto* filler = new QWidget(this);
    filler->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    d->layout->addWidget(filler);
    d->layout->addWidget(d->arrow);
    d->layout->addWidget(d->label);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    Parameter* parameter = model ? model->parameter(id) : nullptr;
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
    if (d->view)
        d->view->setIsExpanded(open);
}

} // namespace krel
