#pragma once
// Several options chosen from a list of labels; the value is a
// MultiOptionSelection of indices into the labels. No channels.

#include "studio/parameters/multi_option_selection.h"
#include "studio/parameters/parameter.h"

#include <QStringList>

namespace krel {

class MultiOptionParameter : public Parameter
{
public:
    MultiOptionParameter();
    MultiOptionParameter(const unsigned int& id, const QStringList& options,
                         const MultiOptionSelection& selection, unsigned int dirty);

    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;
    void copyFrom(Parameter& other) override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    QStringList options() const { return m_options; }
    // Replaces the labels; the selection is left alone, so indices may now
    // point past the end.
    void setOptions(const QStringList& options) { m_options = options; }

private:
    QStringList m_options;
};

} // namespace krel
