/*
 * Reuses the clamping and bounds of the decimal kind for a value with several components. The
 * colour format is kept beside the value, because a list of five numbers does not say which colour
 * model it belongs to.
 */
#pragma once
// A colour: four components and alpha as five channels in 0..1, built in
// the parameter's colour format.

#include "kernel/raster/color.h"
#include "studio/parameters/double_parameter.h"

namespace krel {

class ColorParameter : public DoubleParameter
{
public:
    static const QByteArray TypeName;

    ColorParameter();
    ColorParameter(const unsigned int& id, const Color& value, unsigned int dirty);

    // Also adopts the format of the given colour when it is one of the known ones.
    bool setValue(const QVariant& value) override;
    QVariant shiftValue(const QVariant& value, const point_d& delta, int part) override;
    QVariant processValue(const QVariant& value) const override;
    double channelValue(unsigned int channel) const override;
    QVariant valuesToVariant(const QList<double>& values) const override;
    QList<double> variantToValues(const QVariant& value) const override;
    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;
    QString channelName(unsigned int channel) const override;
    void copyFrom(Parameter& other) override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    Color::ColorFormat colorFormat() const { return m_format; }

private:
    // Used by valuesToVariant and channelName; changed by setValue, by copyFrom and by a
    // successful readFromStream.
    Color::ColorFormat m_format = Color::RGB;
};

} // namespace krel
