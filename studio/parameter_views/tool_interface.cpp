// A tool's parameter panel and options bar: defined with the parameter
// panels because the tools' own floor cannot include them.

#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_toolbar.h"
#include "studio/tools/layer_selection_tool.h"
#include "studio/tools/tool.h"
#include "studio/viewport/component_selection_tool.h"

#include <QVBoxLayout>

namespace krel {

// The tool fills the ParameterLayout through layoutParameters, and endLayout comes after the last
// parameter. The widget takes over the box and with it the panel. It must not have a layout yet,
// since Qt would refuse a second one.
void Tool::buildInterface(QWidget* widget, NodeCache* cache)
{
    if (!widget)
        return;
    auto* layout = new ParameterLayout(QByteArray(), nullptr);
    auto* box = new QVBoxLayout();
    box->setSpacing(0);
    box->setContentsMargins(6, 6, 6, 6);
    layoutParameters(cache, layout);
    layout->endLayout();
    box->addWidget(layout);
    widget->setLayout(box);
}

void Tool::buildToolbar(ParameterToolbar* toolbar)
{
    if (!toolbar)
        return;
    // One entry for each id, in the order parameterIds gives them.
    for (unsigned int id : parameterIds())
        toolbar->addParameter(this, id);
}

void LayerSelectionTool::buildToolbar(ParameterToolbar* toolbar)
{
    if (!toolbar)
        return;
    // Replaces the base behaviour of offering all ids: only commit and cancel appear, in this
    // order.
    toolbar->addParameter(this, CommitParameter);
    toolbar->addParameter(this, CancelParameter);
}

void ComponentSelectionTool::buildToolbar(ParameterToolbar* toolbar)
{
    // Only the mode is offered here.
    if (toolbar)
        toolbar->addParameter(this, ModeParameter);
}

} // namespace krel
