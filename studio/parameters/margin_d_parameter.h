#pragma once
// Four margins (left, top, right, bottom) in four channels that share the
// bounds of the decimal kind, plus per-side limits held in pixels. The
// per-side limits apply to values arriving through the parameter's port
// (`processValue`); values set directly obey only the shared bounds.

#include "studio/parameters/double_parameter.h"

namespace krel {

class MarginDParameter : public DoubleParameter
{
public:
    static const QByteArray TypeName;

    MarginDParameter();
    MarginDParameter(const unsigned int& id, const margin_d& value, unsigned int dirty);
    ~MarginDParameter() override;

    int channelKind() const override;
    // Selector 0 widens left and right by delta.x, any other top and bottom
    // by delta.y.
    QVariant shiftValue(const QVariant& value, const point_d& delta, int part) override;
    QVariant processValue(const QVariant& value) const override;
    double channelValue(unsigned int channel) const override;
    QVariant valuesToVariant(const QList<double>& values) const override;
    QList<double> variantToValues(const QVariant& value) const override;
    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;
    void copyFrom(Parameter& other) override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    // The setters take numbers in the parameter's unit and store pixels
    // (72 dots per inch); the current value is then applied again.
    void setMinimumLeft(double v);
    void setMinimumTop(double v);
    void setMinimumRight(double v);
    void setMinimumBottom(double v);
    void setMaximumLeft(double v);
    void setMaximumTop(double v);
    void setMaximumRight(double v);
    void setMaximumBottom(double v);
    void setMinimum(const margin_d& minimum);
    void setMaximum(const margin_d& maximum);
    // The shared bounds of the decimal kind stay reachable by their names.
    using DoubleParameter::setMaximum;
    using DoubleParameter::setMinimum;

    double minimumLeft() const;
    double minimumTop() const;
    double minimumRight() const;
    double minimumBottom() const;
    double maximumLeft() const;
    double maximumTop() const;
    double maximumRight() const;
    double maximumBottom() const;

private:
    double toPixels(double v) const;
    // Stores one side of a bound in pixels and applies the value again.
    void setSide(margin_d& bound, double margin_d::*side, double v);
    // Stores a whole bound in pixels and applies the value again.
    void setBound(margin_d& bound, const margin_d& value);

    struct Limits;
    std::unique_ptr<Limits> m_limits;
};

} // namespace krel
