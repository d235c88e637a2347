/*
 * Turns a copy of the source by a multiple of 90 degrees. The option stored under id 0 is an index
 * from 0 to 3, which process converts to an angle and then to the matrix of an affine transform
 * without translation.
 */
#include "plugins/pixels/process_rotate.h"

#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/option_parameter.h"

#include <cmath>

namespace krel {

const QByteArray ProcessRotate::IdType = QByteArrayLiteral("krel.plugin.process.rotate");

ProcessRotate::ProcessRotate() : ProcessRasterPlugin(IdType)
{
    addParameter(new OptionParameter(0, {QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"),
                                         QStringLiteral("270")},
                                     1, 0x82));
}

QVariant ProcessRotate::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole && id == 0)
        return QStringLiteral("Mode");
    // Other ids and roles fall through to the base class.
    return ProcessRasterPlugin::parameterData(id, role);
}

Raster ProcessRotate::process(const Raster& source, const QHash<unsigned int, QVariant>& values)
{
    const int index = values.value(0).toInt();
    // Index 2 gives 180 degrees; a missing value or an index outside 1 to 3 gives 0, which makes
    // the matrix the identity.
    const double degrees = index >= 1 && index <= 3 ? 90.0 * index : 0.0;
    const double theta = degrees * M_PI / 180.0;
    Raster result(source);
    result.transform(trans_affine(std::cos(theta), std::sin(theta), -std::sin(theta), std::cos(theta), 0.0, 0.0),
                     Raster::SmoothTransform);
    return result;
}

void ProcessRotate::layoutParameters(ParameterViewGroup* group)
{
    group->addParameter(0u);
}

} // namespace krel
