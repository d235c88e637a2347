/*
 * Builds one registration record for each layout bolt class and hands the records to a plug-in
 * factory. A single template fills in what the kinds share, so the records differ only by bolt
 * class.
 */
#include "plugins/layout/layout_bolt_kinds.h"

#include "plugins/layout/align_bolt.h"
#include "plugins/layout/align_children_bolt.h"
#include "plugins/layout/clip_bolt.h"
#include "plugins/layout/linear_layout_bolt.h"
#include "plugins/layout/padding_bolt.h"
#include "plugins/layout/scale_to_fit_bolt.h"

#include "studio/parameters/data_type.h"
#include "studio/plugins/plugin_factory.h"

namespace krel {
namespace layout {

namespace layout_bolt_kinds {

// The bolt class is the only thing that varies; a new kind needs one more call in the list below.
template <class BoltKind>
NodeInformation boltRecord()
{
    return kindInformation<BoltKind>({}, DataLayer, DataLayer, NodeInformation::BoltMenus);
}

} // namespace layout_bolt_kinds

QVector<NodeInformation> layoutBoltRecords()
{
    using namespace layout_bolt_kinds;
    return {boltRecord<AlignChildrenBolt>(), boltRecord<LinearLayoutBolt>(), boltRecord<PaddingBolt>(),
            boltRecord<AlignBolt>(),         boltRecord<ScaleToFitBolt>(),   boltRecord<ClipBolt>()};
}

void registerLayoutBolts(PluginFactory& registry)
{
    // Registration follows the order of the list.
    for (const NodeInformation& info : layoutBoltRecords())
        registry.registerPluginNode(info);
}

} // namespace layout
} // namespace krel
