// The parameter sheets' builder that the floors below the views lay out
// their panels through: it makes the groups, sheets and tool-bar rows as
// widgets. Installed when the library loads, like the built-in views.

#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_toolbar.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/parameter_sheet_builder.h"

#include <QVBoxLayout>

namespace krel {

namespace {

// Holds no state of its own, so a single static instance can serve all callers. They work with the
// abstract interface and pass back the group and sheet pointers they were given.
class WidgetSheetBuilder : public ParameterSheetBuilder
{
public:
    // The caller holds the new group until it passes it to addGroup, which gives it to a sheet or
    // deletes it.
    ParameterViewGroup* makeGroup(AbstractParameterModel* model, const QString& title) override
    {
        return new ParameterViewGroup(model, title);
    }
    ParameterViewGroup* makeGroup(NodeCache* cache, const QString& title) override
    {
        return new ParameterViewGroup(cache, title);
    }
    // The group is used unchecked here and in the three calls below, so it must not be null.
    void addRow(ParameterViewGroup* group, unsigned int id) override { group->addParameter(id); }
    void expand(ParameterViewGroup* group, bool animated) override { group->expandGroup(animated); }
    void contract(ParameterViewGroup* group, bool animated) override { group->contractGroup(animated); }
    void setBackgroundColor(ParameterViewGroup* group, const QColor& color) override
    {
        group->setBackgroundColor(color);
    }
    void addGroup(ParameterLayout* sheet, ParameterViewGroup* group) override
    {
        // A group no sheet takes would belong to nobody.
        if (sheet)
            sheet->addGroup(group);
        else
            delete group;
    }
    // The callback runs before endLayout, so it has to add its groups before it returns. The sheet
    // gets its parent when the panel takes the box. A null panel returns before the callback is
    // run; an empty callback gives an empty sheet.
    void buildPanel(QWidget* panel, const std::function<void(ParameterLayout*)>& fill) override
    {
        if (!panel)
            return;
        auto* sheet = new ParameterLayout(QByteArray(), nullptr);
        auto* box = new QVBoxLayout();
        box->setSpacing(0);
        box->setContentsMargins(6, 6, 6, 6);
        if (fill)
            fill(sheet);
        sheet->endLayout();
        box->addWidget(sheet);
        panel->setLayout(box);
    }
    void addToolbarParameter(ParameterToolbar* toolbar, AbstractParameterModel* model, unsigned int id) override
    {
        if (toolbar)
            toolbar->addParameter(model, id);
    }
    QVariant cacheValue(NodeCache* cache, unsigned int id) override { return cache ? cache->value(id) : QVariant(); }
    int cacheOutputType(NodeCache* cache, unsigned int port) override
    {
        return cache ? cache->defaultOutputDataType(port) : DataUnknown;
    }
};

// Defined ahead of the installer below, because statics in one file are initialised in order of
// definition.
WidgetSheetBuilder s_widgetSheetBuilder;

// The constant exists so that its initialiser runs the installation at load time.
const bool widgetSheetBuilderInstalled = [] {
    ParameterSheetBuilder::install(&s_widgetSheetBuilder);
    return true;
}();

} // namespace

} // namespace krel
