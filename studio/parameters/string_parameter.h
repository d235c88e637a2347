#pragma once
// A text with a maximum length that the views and editors respect. No
// channels.

#include "studio/parameters/parameter.h"

#include <limits>

namespace krel {

class StringParameter : public Parameter
{
public:
    static const QByteArray TypeName;

    StringParameter();
    StringParameter(const unsigned int& id, const QString& value, unsigned int dirty);

    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;
    void copyFrom(Parameter& other) override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    int maxLength() const { return m_maxLength; }
    // Cuts the current text to the new length (without an event); later
    // values are not cut here but by the views.
    void setMaxLength(int length);

private:
    int m_maxLength = std::numeric_limits<int>::max();
};

} // namespace krel
