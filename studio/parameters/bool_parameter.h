/*
 * Gives the flag one numeric reading, whichever channel is asked for.
 */
#pragma once
// A true/false value; animated as one channel of 0 and 1.

#include "studio/parameters/parameter.h"

namespace krel {

class BoolParameter : public Parameter
{
public:
    static const QByteArray TypeName;

    BoolParameter();
    // Lets a caller pick another data type or channel count; the id starts at 0 and the value at
    // false.
    BoolParameter(DataType type, unsigned int channelCount);
    BoolParameter(const unsigned int& id, bool value, unsigned int dirty, unsigned int channelCount = 1,
                  DataType type = DataBool);

    double channelValue(unsigned int channel) const override;
    QVariant valuesToVariant(const QList<double>& values) const override;
    QList<double> variantToValues(const QVariant& value) const override;
};

} // namespace krel
