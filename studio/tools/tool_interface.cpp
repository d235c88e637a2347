// A tool's parameter panel and options bar, built through the parameter
// views' installed sheet builder.

#include "studio/parameters/parameter_sheet_builder.h"
#include "studio/tools/layer_selection_tool.h"
#include "studio/tools/tool.h"

namespace krel {

// The builder hands a layout back to the virtual layoutParameters(), where a subclass can choose
// its rows. The lambda captures this call's arguments by reference, so it must run before
// buildPanel() returns.
void Tool::buildInterface(QWidget* widget, NodeCache* cache)
{
    if (ParameterSheetBuilder* sheets = ParameterSheetBuilder::installed())
        sheets->buildPanel(widget, [&](ParameterLayout* layout) { layoutParameters(cache, layout); });
}

void Tool::buildToolbar(ParameterToolbar* toolbar)
{
    ParameterSheetBuilder* sheets = ParameterSheetBuilder::installed();
    if (!toolbar || !sheets)
        return;
    // The bar follows the ascending order of parameterIds().
    for (unsigned int id : parameterIds())
        sheets->addToolbarParameter(toolbar, this, id);
}

// Offers just commit, then cancel, instead of each registered parameter.
void LayerSelectionTool::buildToolbar(ParameterToolbar* toolbar)
{
    ParameterSheetBuilder* sheets = ParameterSheetBuilder::installed();
    if (!toolbar || !sheets)
        return;
    sheets->addToolbarParameter(toolbar, this, CommitParameter);
    sheets->addToolbarParameter(toolbar, this, CancelParameter);
}

} // namespace krel
