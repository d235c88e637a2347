#pragma once
// What every node kind of the parameter-node plug-in shares: the shape of
// its registration record, the rows that describe its parameters and its
// one parameter group.

#include "studio/graph/parameter_node.h"
#include "studio/parameters/parameter.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/node_information.h"

#include "kernel/raster/color.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

#include <cstddef>
#include <functional>
#include <initializer_list>

namespace krel {

class Node;
class NodeCache;
class ParameterLayout;

namespace calc {

// Every kind here describes its parameters with a row table.
using namespace krel::rows;

// Every parameter of these kinds re-evaluates its node when it changes.
constexpr unsigned int kDirty = 0x82;

// Unit dimensions (the units a value may be shown in).
constexpr int kLengthUnits = 255;
constexpr int kAngleUnits = 768;
constexpr int kPercentUnits = 3072;

// The default of every colour parameter of these kinds.
Color opaqueRed();

// A record for a kind whose input and output carry `dataType` (0: the kind
// works on no content).
NodeInformation nodeInfo(const QByteArray& id, std::function<Node*()> factory,
                         const QVector<QByteArray>& categories, qint32 menuBits, qint32 dataType = 0);

// The record most kinds here have: made by the kind's default constructor,
// in the parameter category and `group`, offered in the create-node menus
// and the node library.
template <class Kind>
NodeInformation parameterKindInfo(const QByteArray& group)
{
    return nodeInfo(Kind::IdType, nodeFactory<Kind>(), {NodeInformation::NodeCategoryIds::Parameter, group},
                    NodeInformation::CreateNodeMenus | NodeInformation::NodeLibraryMenu);
}

// One group titled with the kind's translated id, showing `ids` in order
// from the cache's values, added to the layout before the node's own rows.
void addParameterGroup(const Node* node, NodeCache* cache, ParameterLayout* layout,
                       std::initializer_list<unsigned int> ids);

// A kind that adds its own parameters after those of `Base` and computes
// its outputs from the cache's values alone: the evaluation context holds
// nothing these kinds read, and without a cache there is nothing to read
// or write.
template <typename Base>
class CacheComputedNode : public Base
{
public:
    void init() override
    {
        Base::init();
        addOwnParameters();
    }

    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        Q_UNUSED(context)
        if (cache)
            evaluateValues(cache);
    }

protected:
    using Base::Base;

    virtual void addOwnParameters() = 0;
    virtual void evaluateValues(NodeCache* cache) const = 0;
};

// A kind whose one group shows the parameters of its row table in the
// table's order, ahead of the parameter node's own rows.
using RowsGroupParameterNode = CacheComputedNode<WithRowsGroup<ParameterNode>>;

} // namespace calc
} // namespace krel
