// The option panels of plug-ins (file I/O options, raster processes). They
// live with the parameter views, which the plug-in interfaces below know
// only by name.

#include "studio/core/core.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/plugins/plugin_parameters.h"
#include "studio/plugins/process_raster_plugin.h"

#include <QVBoxLayout>

namespace krel {

void buildOptionsInterface(QWidget* widget, const std::function<void(ParameterLayout*)>& fill)
{
    if (!widget)
        return;
    auto* sheet = new ParameterLayout(QByteArray());
    auto* box = new QVBoxLayout;
    box->setSpacing(0);
    box->setContentsMargins(6, 6, 6, 6);
    fill(sheet);
    sheet->endLayout();
    box->addWidget(sheet);
    widget->setLayout(box);
}

void ProcessRasterPlugin::buildInterface(QWidget* widget, AbstractParameterModel* model)
{
    buildOptionsInterface(widget, [&](ParameterLayout* sheet) {
        auto* group = new ParameterViewGroup(model, translateString(id()));
        layoutParameters(group);
        sheet->addGroup(group);
    });
}

} // namespace krel
