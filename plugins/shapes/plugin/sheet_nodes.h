#pragma once
// Vector node bases that take their own parameters' names and unit sets
// from a sheet (plugin/parameter_sheet.h), and the generator, masked
// modifier and mask bases that also lay the sheet out as the kind's group. A kind
// whose group depends on its values overrides the layout and keeps the
// names.

#include "plugins/shapes/plugin/parameter_sheet.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

// The sheet's names are read below the kind's id.
template <typename Base>
class ParameterSheetNode : public WithParameterRows<Base, RowNames::BelowKind>
{
    using Rows = WithParameterRows<Base, RowNames::BelowKind>;

public:
    // The base's ports and parameters always come first and the kind's own
    // after them: a record stores the parameters in the order they are
    // added.
    void init() override
    {
        Base::init();
        addOwnParameters();
    }

protected:
    ParameterSheetNode(const QByteArray& type, const Sheet& sheet, int attributes = 0)
        : Rows(typename Rows::Table{sheet.begin(), sheet.size()}, type, attributes)
    {
    }

    // The kind's own ports and parameters, in their stored order.
    virtual void addOwnParameters() {}

    Sheet sheet() const { return Sheet(this->rowsBegin(), this->rowsEnd()); }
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
