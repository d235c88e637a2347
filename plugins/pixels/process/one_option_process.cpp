/*
 * Joins one option to its row table and lays it out.
 */
#include "plugins/pixels/process/one_option_process.h"

#include "studio/parameter_views/parameter_view_group.h"

namespace krel::pixels {

OneOptionProcess::OneOptionProcess(const ParameterRow (&row)[1], const QByteArray& id, Parameter* option)
    : WithParameterRows(row, id)
{
    addParameter(option);
}

void OneOptionProcess::layoutParameters(ParameterViewGroup* group)
{
    // This fixed number is why the option must have id 0.
    group->addParameter(0u);
}

} // namespace krel::pixels
