/*
 * Runs Raster::trimEmpty on a copy of the source, passing the process's single integer option,
 * held under id 0.
 */
#include "plugins/pixels/process/process_trim.h"

#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/parameter_rows.h"

namespace krel::pixels {

const QByteArray ProcessTrim::IdType = QByteArrayLiteral("krel.plugin.process.trim");

using namespace krel::rows;

const ParameterRow ProcessTrimRows[] = {
    {0, plain("Padding")},
};

ProcessTrim::ProcessTrim() : OneOptionProcess(ProcessTrimRows, IdType, new IntegerParameter(0, 0, 0)) {}

Raster ProcessTrim::process(const Raster& source, const QHash<unsigned int, QVariant>& values)
{
    Raster result(source);
    // Without an entry for id 0 the QVariant is invalid and toInt() gives 0.
    result.trimEmpty(values.value(0).toInt());
    return result;
}

} // namespace krel::pixels
