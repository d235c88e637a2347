#pragma once
// A two-channel decimal value whose editor can link its channels (a point's
// x and y, a size's width and height). The link flags are the user's choice:
// records and copies keep them.

#include "studio/parameters/double_parameter.h"

namespace krel {

class LinkableDoubleParameter : public DoubleParameter
{
public:
    using DoubleParameter::DoubleParameter;

    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;
    void copyFrom(Parameter& other) override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    bool canLinkValues() const { return m_canLinkValues; }
    void setCanLinkValues(bool on);
    bool isValuesLinked() const { return m_valuesLinked; }
    void setIsValuesLinked(bool on);

private:
    bool m_canLinkValues = false;
    bool m_valuesLinked = false;
};

} // namespace krel
