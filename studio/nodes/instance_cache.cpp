/*
 * Evaluates a source node through a second cache, which this cache creates, owns and parents.
 * Frame, dirty and pass state are passed down to that cache, and reads of anything but the
 * instance's own data inputs are answered from it. Dirt raised in the source comes back up as an
 * event. A change of source that arrives during evaluation or a pass is held, then applied once
 * both caches are idle. The constructor only notes the source node; its cache comes from
 * makeSourceCache, a change of source or a stream read.
 */
#include "studio/nodes/instance_cache.h"

#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/graph/node.h"
#include "studio/graph/scene_node.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/parameter.h"

#include <QPointer>

namespace krel {

namespace {

// The Edit button of an instance.
constexpr unsigned int kEditParameter = 4;

// The QPointer turns null when the manager is destroyed, so the Edit button then finds no session
// instead of a dead object.
QPointer<GraphSessionManager>& installedSessions()
{
    static QPointer<GraphSessionManager> sessions;
    return sessions;
}

// Whether `port` is one of the instance's own data inputs: those it answers
// itself; every other port is read from the source's cache.
template <class Ports>
bool ownsDataInput(const Ports& ports, unsigned int port)
{
    for (const PortCache* p : ports)
        if (!p->parameterPort && p->id == port && p->isInput())
            return true;
    return false;
}

} // namespace

void InstanceCache::installSessions(GraphSessionManager* sessions)
{
    installedSessions() = sessions;
}

InstanceCache::InstanceCache(SceneNode* node, NodeCache* parent, Node* sourceNode)
    : SceneNodeCache(node, parent), d(new Impl)
{
    d->owner = this;
    d->sourceNode = sourceNode;
}

InstanceCache::~InstanceCache()
{
    dropSourceCache();
}

void InstanceCache::makeSourceCache()
{
    if (!d->sourceNode || d->sourceCache)
        return;
    NodeCache* cache = d->sourceNode->createCache(this);
    if (!cache)
        return;
    // Graph caches come initialised; the others are initialised by whoever
    // takes them in, which is this cache.
    if (!dynamic_cast<GraphCache*>(cache))
        cache->init();
    d->sourceCache = cache;
    cache->addEventListener(this, QByteArrayLiteral("Instance Cache"));
}

void InstanceCache::dropSourceCache()
{
    NodeCache* cache = d->sourceCache;
    if (!cache)
        return;
    // The pointer is cleared and the listener removed before teardown, so that events raised by
    // destroy or delete cannot reach receiveEvent as news from a current source.
    d->sourceCache = nullptr;
    cache->removeEventListener(this);
    cache->destroy();
    delete cache;
}

void InstanceCache::changeSource(Node* node)
{
    // Setting the same node again keeps the existing cache and its results. A null node is
    // accepted too: the old cache goes, no new one is made, and reads fall back to this cache.
    if (node == d->sourceNode)
        return;
    dropSourceCache();
    d->sourceNode = node;
    makeSourceCache();
    markDirty(DirtyEvaluate);
}

void InstanceCache::applyHeldSource()
{
    // While either cache is busy the change simply stays held; markClean, finishPass and the end
    // of evaluation each try again.
    if (!d->held || isEvaluating() || isInPass() || (d->sourceCache && d->sourceCache->isInPass()))
        return;
    d->held = false;
    Node* node = d->heldSource;
    d->heldSource = nullptr;
    changeSource(node);
}

void InstanceCache::destroy()
{
    if (d->sourceCache)
        d->sourceCache->destroy();
    SceneNodeCache::destroy();
}

void InstanceCache::setData(unsigned int port, void* data, bool owned, unsigned int index)
{
    SceneNodeCache::setData(port, data, owned, index);
}

void InstanceCache::setFrame(double frame)
{
    SceneNodeCache::setFrame(frame);
    // The source runs on shifted time: at frame 10 with an offset of 5 it is set to frame 15.
    if (d->sourceCache)
        d->sourceCache->setFrame(frame + frameOffset());
}

GraphEvaluationJob* InstanceCache::addEvaluationJob(EvaluationPool* pool, GraphEvaluationJob* job,
                                                    GraphEvaluationJob* second)
{
    if (!job)
        return job;
    // The order of adding matters: the source cache adds its work after this cache's
    // BeforeChildren step and ahead of its Evaluate step. The given job is returned whatever the
    // source's call returns.
    job->addEvaluationData(EvaluationData(this, EvaluationData::BeforeChildren));
    if (d->sourceCache)
        d->sourceCache->addEvaluationJob(pool, job, second);
    job->addEvaluationData(EvaluationData(this, EvaluationData::Evaluate));
    job->addEvaluationData(EvaluationData(this, EvaluationData::AfterChildren));
    return job;
}

void InstanceCache::addEvaluationJob(GraphEvaluationJob* job)
{
    if (!job)
        return;
    job->addEvaluationData(EvaluationData(this, EvaluationData::BeforeChildren));
    if (d->sourceCache)
        d->sourceCache->addEvaluationJob(job);
    job->addEvaluationData(EvaluationData(this, EvaluationData::Evaluate));
    job->addEvaluationData(EvaluationData(this, EvaluationData::AfterChildren));
}

void* InstanceCache::data(unsigned int port, unsigned int index, unsigned int unused) const
{
    // Without a source cache every port, own input or not, is answered by the base class.
    if (d->sourceCache && !ownsDataInput(ports(), port))
        return d->sourceCache->data(port, index, unused);
    return SceneNodeCache::data(port, index, unused);
}

void* InstanceCache::dataOutsidePass(unsigned int port, unsigned int index) const
{
    if (d->sourceCache && !ownsDataInput(ports(), port))
        return d->sourceCache->dataOutsidePass(port, index);
    return SceneNodeCache::dataOutsidePass(port, index);
}

void* InstanceCache::selectionData(unsigned int unused) const
{
    if (d->sourceCache)
        return d->sourceCache->selectionData(unused);
    return SceneNodeCache::selectionData(unused);
}

NodeCache* InstanceCache::cacheForNode(Node* node, bool recursive) const
{
    // This cache's own side is searched first and always recursively; the caller's flag applies
    // only to the search in the source.
    if (NodeCache* own = SceneNodeCache::cacheForNode(node, true))
        return own;
    if (d->sourceCache)
        return d->sourceCache->cacheForNode(node, recursive);
    return nullptr;
}

void InstanceCache::markDirty(int bits)
{
    // DirtyEvaluate is added whatever the bits, so any change, including one reported by the
    // source, makes the instance evaluate again.
    SceneNodeCache::markDirty(bits | int(DirtyEvaluate));
    if (!d->sourceCache)
        return;
    // The source cache announces the bits it takes; they are this call's.
    const bool forwarding = d->forwarding;
    // Without this flag the source's CacheDirty event would call markDirty again from
    // receiveEvent. The earlier value is put back instead of false, because receiveEvent itself
    // calls in with the flag already set.
    d->forwarding = true;
    d->sourceCache->markDirty(bits | 0x100);
    d->forwarding = forwarding;
}

void InstanceCache::markWashing()
{
    SceneNodeCache::markWashing();
    if (d->sourceCache)
        d->sourceCache->markWashing();
}

void InstanceCache::markClean()
{
    SceneNodeCache::markClean();
    if (d->sourceCache)
        d->sourceCache->markClean();
    // Must stay last: applying a held source deletes the current source cache, which has to be
    // marked clean before that.
    applyHeldSource();
}

void InstanceCache::finishPass()
{
    SceneNodeCache::finishPass();
    if (d->sourceCache)
        d->sourceCache->finishPass();
    applyHeldSource();
}

void InstanceCache::setIsEvaluating(bool evaluating)
{
    SceneNodeCache::setIsEvaluating(evaluating);
    if (d->sourceCache)
        d->sourceCache->setIsEvaluating(evaluating);
    // Only the end of evaluation can release a held change; at the start the cache has just become
    // busy.
    if (!evaluating)
        applyHeldSource();
}

void InstanceCache::receiveEvent(int code, void* sender, void* a, void* b)
{
    SceneNodeCache::receiveEvent(code, sender, a, b);
    if (sender && sender == node()) {
        if (code == ParameterValueChanged && d->sourceCache) {
            const auto* parameter = static_cast<const Parameter*>(a);
            GraphSessionManager* sessions = installedSessions();
            GraphSession* session = sessions ? sessions->activeSession() : nullptr;
            if (parameter && parameter->id() == kEditParameter && session)
                session->moveToAddress(d->sourceCache->address());
        } else if (code == InstanceSourceChanged) {
            auto* next = static_cast<Node*>(a);
            if (isEvaluating() || isInPass() || (d->sourceCache && d->sourceCache->isInPass())) {
                // A flag is kept beside the pointer because null is a valid new source. A second
                // change during the same pass overwrites the first, so the latest one wins.
                d->held = true;
                d->heldSource = next;
            } else {
                d->held = false;
                d->heldSource = nullptr;
                changeSource(next);
            }
        }
        return;
    }
    if (sender && sender == d->sourceCache) {
        if (code == CacheDirty) {
            if (!d->forwarding) {
                d->forwarding = true;
                // Passes on all the dirty bits the source holds at this moment, not just those
                // newly set.
                markDirty(int(d->sourceCache->dirtyType()));
                d->forwarding = false;
            }
        } else if (code == CacheDeleted) {
            // The source cache is being deleted elsewhere, so the pointer is only dropped; going
            // through dropSourceCache would delete it twice.
            d->sourceCache = nullptr;
        }
    }
}

void InstanceCache::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    SceneNodeCache::readFromStream(stream, info);
    if (stream.status() != QDataStream::Ok)
        return;
    bool hasSource = false;
    stream >> hasSource;
    // A record without a source part leaves the present source cache as it is.
    if (stream.status() != QDataStream::Ok || !hasSource)
        return;
    // The source part carries no length: without a node to read it into
    // nothing after it can be found again.
    if (!d->sourceNode) {
        stream.setStatus(QDataStream::ReadCorruptData);
        markDirty(DirtyEvaluate);
        return;
    }
    // The record is read into a newly made cache, so nothing from the earlier one mixes with it.
    dropSourceCache();
    makeSourceCache();
    if (!d->sourceCache) {
        stream.setStatus(QDataStream::ReadCorruptData);
        markDirty(DirtyEvaluate);
        return;
    }
    d->sourceCache->readFromStream(stream, info);
    if (stream.status() != QDataStream::Ok)
        markDirty(DirtyEvaluate);
}

void InstanceCache::writeToStream(QDataStream& stream, const WriteInfo& info)
{
    // The order must match readFromStream: the base record, one bool telling whether a source part
    // follows, then that part.
    SceneNodeCache::writeToStream(stream, info);
    stream << bool(d->sourceCache != nullptr);
    if (d->sourceCache)
        d->sourceCache->writeToStream(stream, info);
}

bool InstanceCache::recordReadsBack(const WriteInfo& info) const
{
    // Both halves must be readable, since the source part follows the base record in the same
    // stream.
    return SceneNodeCache::recordReadsBack(info) && (!d->sourceCache || d->sourceCache->recordReadsBack(info));
}

bounds_d InstanceCache::localBounds(unsigned int channel) const
{
    // The source's bounds count only when both its node and its cache are of the scene kind;
    // otherwise the instance reports its own.
    if (d->sourceCache && dynamic_cast<SceneNode*>(d->sourceNode))
        if (auto* scene = dynamic_cast<SceneNodeCache*>(d->sourceCache))
            return scene->localBounds(channel);
    return SceneNodeCache::localBounds(channel);
}

} // namespace krel
