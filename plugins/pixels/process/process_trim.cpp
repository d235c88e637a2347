#include "plugins/pixels/process/process_trim.h"

#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/parameter_rows.h"

namespace krel::pixels {

const QByteArray ProcessTrim::IdType = QByteArrayLiteral("krel.plugin.process.trim");

ProcessTrim::ProcessTrim() : ProcessRasterPlugin(IdType)
{
    addParameter(new IntegerParameter(0, 0, 0));
}

QVariant ProcessTrim::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    using namespace krel::rows;
    static const ParameterRow rows[] = {
        {0, plain("Padding")},
    };
    const QVariant answer = rowData(rows, id, role);
    return answer.isValid() ? answer : ProcessRasterPlugin::parameterData(id, role);
}

Raster ProcessTrim::process(const Raster& source, const QHash<unsigned int, QVariant>& values)
{
    Raster result(source);
    result.trimEmpty(values.value(0).toInt());
    return result;
}

void ProcessTrim::layoutParameters(ParameterViewGroup* group)
{
    group->addParameter(0u);
}

} // namespace krel::pixels
