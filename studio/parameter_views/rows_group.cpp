/*
 * Builds parameter groups by appending ids one by one, so input order becomes panel order. The two
 * adding functions hand the finished group straight to the layout.
 */
#include "studio/parameter_views/rows_group.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

namespace krel {

ParameterViewGroup* rowsGroup(NodeCache* cache, const QByteArray& kindId, const ParameterRow* begin,
                              const ParameterRow* end)
{
    auto* group = new ParameterViewGroup(cache, translateString(kindId));
    // The range is half-open: the row at end is not read, and equal pointers give a titled group
    // without parameters.
    for (const ParameterRow* row = begin; row != end; ++row)
        group->addParameter(row->id);
    return group;
}

void addRowsGroup(NodeCache* cache, ParameterLayout* layout, const QByteArray& kindId,
                  const ParameterRow* begin, const ParameterRow* end)
{
    if (layout)
        layout->addWidget(rowsGroup(cache, kindId, begin, end));
}

void addIdsGroup(AbstractParameterModel* model, ParameterLayout* layout, const QByteArray& kindId,
                 std::initializer_list<unsigned int> ids)
{
    // Tested before the group is created, since without a layout nothing would take it over.
    if (!layout)
        return;
    auto* group = new ParameterViewGroup(model, translateString(kindId));
    for (unsigned int id : ids)
        group->addParameter(id);
    layout->addWidget(group);
}

} // namespace krel
