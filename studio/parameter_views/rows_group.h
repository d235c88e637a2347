#pragma once
// The panel groups of a kind: one titled with the translation of the
// kind's id, showing the parameters of its row table in the table's order,
// or the ids it names in the order given.

#include "studio/parameters/parameter_rows.h"

#include <QByteArray>

#include <initializer_list>

namespace krel {

class AbstractParameterModel;
class NodeCache;
class ParameterLayout;
class ParameterViewGroup;

// The group for the rows from `begin` to `end`, reading `cache`; the
// caller owns it.
ParameterViewGroup* rowsGroup(NodeCache* cache, const QByteArray& kindId, const ParameterRow* begin,
                              const ParameterRow* end);
// That group added to `layout`; nothing without a layout.
void addRowsGroup(NodeCache* cache, ParameterLayout* layout, const QByteArray& kindId,
                  const ParameterRow* begin, const ParameterRow* end);
// A group of the parameters `ids` in that order, reading `model`, added to
// `layout`; nothing without a layout.
void addIdsGroup(AbstractParameterModel* model, ParameterLayout* layout, const QByteArray& kindId,
                 std::initializer_list<unsigned int> ids);

// Where a kind's rows group stands among the rows its base lays out.
enum class RowsGroupPlace { BeforeBase, AfterBase };

// A parameter owner described by one row table (see WithParameterRows)
// whose panel shows the table's parameters in one group of its own, before
// or after what `Base` lays out. Without a cache there are no values to
// show and no group.
template <typename Base, RowsGroupPlace Place = RowsGroupPlace::BeforeBase>
class WithRowsGroup : public WithParameterRows<Base>
{
public:
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override
    {
        if constexpr (Place == RowsGroupPlace::AfterBase)
            Base::layoutParameters(cache, layout);
        if (cache)
            addRowsGroup(cache, layout, this->nodeType(), this->rowsBegin(), this->rowsEnd());
        if constexpr (Place == RowsGroupPlace::BeforeBase)
            Base::layoutParameters(cache, layout);
    }

protected:
    using WithParameterRows<Base>::WithParameterRows;
};

} // namespace krel
