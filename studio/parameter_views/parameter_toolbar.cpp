/*
 * Fills a fixed-height tool bar with parameter views and empties it again. Labels, views and gaps
 * all enter through addWidget, which wraps each in a QWidgetAction owned by the bar. Clearing
 * therefore handles the layout first and those actions after it.
 */
#include "studio/parameter_views/parameter_toolbar.h"

#include "studio/core/qdrawing_utils.h"
#include "studio/parameter_views/parameter_view.h"
#include "studio/parameters/abstract_parameter_model.h"

#include <QLabel>
#include <QLayout>
#include <QWidgetAction>

namespace krel {

ParameterToolbar::ParameterToolbar(QWidget* parent) : QToolBar(parent)
{
    if (layout())
        layout()->setSpacing(4);
    setMinimumHeight(36);
    setMaximumHeight(36);
    setProperty("styleClass", QStringLiteral("parameterToolbar"));
}

void ParameterToolbar::addParameter(AbstractParameterModel* model, const unsigned int& id)
{
    if (!model)
        return;
    // The view is made before its label, so a null answer leaves no stray name or gap behind.
    ParameterView* view = model->createParameterView(id, ToolbarTarget, model, 0);
    if (!view)
        return;
    Parameter* parameter = model->parameter(id);
    const bool button = parameter && parameter->parameterType() == DataButton;
    // A missing parameter counts as no button, so the flags role alone decides: 1 drops the label,
    // 0 or 2 keeps it.
    if (!button && model->parameterData(id, Parameter::ViewFlagsRole).toInt() != 1) {
        auto* name = new QLabel(model->parameterData(id, Parameter::NameRole).toString());
        name->setProperty("styleClass", QStringLiteral("parameterToolbar"));
        addWidget(name);
    }
    view->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Expanding);
    view->setProperty("styleClass", QStringLiteral("parameterToolbar"));
    addWidget(view);
    addSpacer(6);
}

void ParameterToolbar::addSpacer(int width)
{
    auto* spacer = new QWidget();
    // A width of 0 still gives a fixed gap, with no extent.
    if (width < 0) {
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    } else {
        spacer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        spacer->setMinimumWidth(width);
        spacer->setMaximumWidth(width);
    }
    addWidget(spacer);
}

void ParameterToolbar::clearParameters()
{
    QDrawingUtils::clearLayout(layout());
    // The actions that carried the widgets stay behind in the bar once
    // their items are gone; without their widgets they are dead weight
    // that would pile up with every refill.
    const QList<QAction*> carried = actions();
    for (QAction* action : carried) {
        // A widget action parented elsewhere belongs to someone else, so it is neither removed nor
        // deleted here.
        if (qobject_cast<QWidgetAction*>(action) && action->parent() == this) {
            removeAction(action);
            delete action;
        }
    }
}

} // namespace krel
