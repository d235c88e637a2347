#pragma once
// Vector node bases that take their own parameters' names and unit sets
// from a sheet (plugin/parameter_sheet.h), and the generator, masked
// modifier and mask bases that also lay the sheet out as the kind's group. A kind
// whose group depends on its values overrides the layout and keeps the
// names.

#include "plugins/shapes/plugin/parameter_sheet.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

template <typename Base>
class ParameterSheetNode : public Base
{
public:
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override
    {
        const QVariant own = m_sheet.data(this->nodeType(), id, role);
        return own.isValid() ? own : Base::parameterData(id, role);
    }

protected:
    ParameterSheetNode(const QByteArray& type, const Sheet& sheet, int attributes = 0)
        : Base(type, attributes), m_sheet(sheet)
    {
    }

    const Sheet& sheet() const { return m_sheet; }

private:
    Sheet m_sheet;
};

// The sheet's group follows the generator's own rows.
class SheetGeneratorNode : public ParameterSheetNode<GraphicGeneratorNode>
{
public:
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;

protected:
    using ParameterSheetNode::ParameterSheetNode;
};

// The sheet's group comes before the groups the modifier base adds.
class SheetModifierNode : public ParameterSheetNode<MaskedVirudiModifierNode>
{
public:
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;

protected:
    using ParameterSheetNode::ParameterSheetNode;
};

// The mask kinds: the sheet's group follows the mask base's rows, made
// without a cache too.
template <typename Base>
class SheetMaskNode : public ParameterSheetNode<Base>
{
public:
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;

protected:
    using ParameterSheetNode<Base>::ParameterSheetNode;
};

extern template class SheetMaskNode<VirudiMaskGeneratorNode>;
extern template class SheetMaskNode<VirudiMaskModifierNode>;

} // namespace krel::shapes
