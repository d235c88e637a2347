#pragma once
// The panel group of a kind described by a row table: titled with the
// translation of the kind's id, showing the table's parameters in the
// table's order.

#include "studio/parameters/parameter_rows.h"

#include <QByteArray>

namespace krel {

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

} // namespace krel
