/*
 * Answers role queries and builds view groups for a kind's table by passing its row range to the
 * framework's row helpers.
 */
#include "plugins/shapes/plugin/parameter_sheet.h"

#include "studio/core/core.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"

namespace krel::shapes {

QVariant Sheet::data(const QByteArray& kind, unsigned int id, Parameter::ParameterRole role) const
{
    return rowData(m_rows, m_size, id, role, kind);
}

ParameterViewGroup* Sheet::group(NodeCache* cache, const QByteArray& kind) const
{
    return rowsGroup(cache, kind, begin(), end());
}

void Sheet::layOut(NodeCache* cache, ParameterLayout* layout, const QByteArray& kind) const
{
    // Without a cache nothing is added; the layout pointer is passed on to addRowsGroup as it
    // came.
    if (cache)
        addRowsGroup(cache, layout, kind, begin(), end());
}

} // namespace krel::shapes
