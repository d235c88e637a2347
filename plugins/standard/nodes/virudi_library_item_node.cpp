/*
 * Outputs a copy of the graphic in the chosen library item. prepareEvaluation is the one place
 * that reads the item; it copies the graphic into a constant state, which the node's own cache
 * type keeps behind a mutex. evaluate makes its output from that state, or an empty graphic if
 * there is none.
 */
#include "plugins/standard/nodes/virudi_library_item_node.h"

#include "plugins/standard/nodes/library_item_node_support.h"

#include "studio/document/value_items.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/vector_node_bases.h"

#include "kernel/graphic/graphic.h"

#include <mutex>

namespace krel::standard {

namespace {

struct PreparedLibraryGraphic : PreparedState
{
    explicit PreparedLibraryGraphic(const Graphic& copied) : graphic(copied) {}
    const Graphic graphic;
};

// The node is no scene node, so it keeps the copy taken on the GUI thread
// in a cache of its own; a pass holds on to the copy it started with.
class VirudiLibraryItemCache : public NodeCache
{
public:
    VirudiLibraryItemCache(VirudiLibraryItemNode* node, NodeCache* parent) : NodeCache(node, parent), m_node(node)
    {
    }

    void prepareForEvaluation() override
    {
        NodeCache::prepareForEvaluation();
        // Made before the lock is taken, so that readers wait only for the pointer to change, not
        // for a graphic to be copied. A null result also replaces the former state.
        std::shared_ptr<const PreparedState> state = m_node->prepareEvaluation(this);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_prepared = std::move(state);
    }

    // Null outside a pass on any thread but the cache's own.
    std::shared_ptr<const PreparedState> prepared() const
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_prepared)
                return m_prepared;
        }
        // The owner thread may read the library, so it gets a fresh copy even without preparation;
        // that copy is not stored. The lock is already released here.
        return onOwnerThread() ? m_node->prepareEvaluation(const_cast<VirudiLibraryItemCache*>(this)) : nullptr;
    }

private:
    // Not owned; the node must outlive this cache, which calls back into it.
    VirudiLibraryItemNode* m_node;
    mutable std::mutex m_mutex;
    std::shared_ptr<const PreparedState> m_prepared;
};

} // namespace

const QByteArray VirudiLibraryItemNode::IdType = QByteArrayLiteral("krel.plugin.node.graphic_library_item");

VirudiLibraryItemNode::VirudiLibraryItemNode() : LibraryItemNode(IdType, 0) {}

NodeInformation VirudiLibraryItemNode::info()
{
    using C = NodeInformation::NodeCategoryIds;
    return kindInformation<VirudiLibraryItemNode>({C::Virudi, C::Generator}, 0, DataGraphic);
}

void VirudiLibraryItemNode::init()
{
    LibraryItemNode::init();
    addDataPort(portWithEmptyData(DataGraphic, OutputPort, QStringLiteral("Output"), OutputDirection));
}

NodeCache* VirudiLibraryItemNode::createCache(NodeCache* parent)
{
    // evaluate finds the prepared graphic only through this cache type; with another type it
    // outputs an empty graphic.
    auto* cache = new VirudiLibraryItemCache(this, parent);
    cache->init();
    return cache;
}

std::shared_ptr<const PreparedState> VirudiLibraryItemNode::prepareEvaluation(NodeCache* cache) const
{
    // The cast gives null for no item as well as for an item of another kind.
    auto* item = dynamic_cast<InternalGraphicItem*>(library_item_nodes::chosenItem(this, cache, ItemParameter));
    if (!item || !item->graphic())
        return nullptr;
    // A copy, so that later changes to the item do not reach a running pass.
    return std::make_shared<PreparedLibraryGraphic>(*item->graphic());
}

void VirudiLibraryItemNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    // The library is never read here: this runs on a pool thread.
    std::shared_ptr<const PreparedState> state;
    if (auto* own = dynamic_cast<VirudiLibraryItemCache*>(cache))
        state = own->prepared();
    const auto* content = dynamic_cast<const PreparedLibraryGraphic*>(state.get());
    // A new Graphic each time, handed over to the cache by the true, so the shared prepared copy
    // stays untouched.
    cache->setData(OutputPort, content ? new Graphic(content->graphic) : new Graphic(), true, 0);
}

} // namespace krel::standard
