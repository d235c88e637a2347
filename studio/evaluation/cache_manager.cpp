#include "studio/evaluation/cache_manager.h"

#include "studio/core/logging.h"
#include "studio/core/scratch_file.h"
#include "studio/evaluation/cache_scratch_file.h"
#include "studio/core/scratch_manager.h"
#include "studio/document/graph_session.h"
#include "studio/evaluation/evaluation_pool.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/graph_address.h"

#include <QDebug>

namespace krel {

CacheManager::CacheManager(QObject* parent) : QObject(parent)
{
    // Sessions sit below this floor and reach their caches through here.
    GraphSession::CacheHooks hooks;
    hooks.cacheForAddress = [this](const GraphAddress& address) { return cacheForAddress(address); };
    hooks.isGraphCache = [](NodeCache* cache) { return dynamic_cast<GraphCache*>(cache) != nullptr; };
    hooks.saveAndDestroy = [this](NodeCache* cache) { saveAndDestroy(cache); };
    GraphSession::installCacheHooks(this, std::move(hooks));
}

CacheManager::~CacheManager()
{
    clearAll();
    GraphSession::uninstallCacheHooks(this);
}

void CacheManager::init(Memory* memory)
{
    if (!memory)
        return;
    connect(memory, &Memory::periodicMaintenance, this, &CacheManager::periodicMaintenance);
    connect(memory, &Memory::softLimitReached, this, &CacheManager::softLimitReached);
    connect(memory, &Memory::hardLimitReached, this, &CacheManager::hardLimitReached);
}

CacheScratchFile* CacheManager::newFile(Node* node)
{
    auto* file = new CacheScratchFile(node);
    if (ScratchManager* scratch = ScratchManager::current())
        scratch->addScratchFile(file);
    m_files.insert(file->uniqueId(), file);
    return file;
}

void CacheManager::deleteFile(CacheScratchFile* file)
{
    if (!file)
        return;
    for (auto it = m_files.begin(); it != m_files.end();) {
        if (it.value() == file)
            it = m_files.erase(it);
        else
            ++it;
    }
    if (NodeCache* cache = file->cache()) {
        // A cache in the table goes through destroyCache; one read back but
        // never entered goes here, since the file only lets go of it.
        bool held = false;
        for (NodeCache* c : qAsConst(m_caches))
            held = held || c == cache;
        if (held) {
            destroyCache(cache);
        } else {
            cache->destroy();
            file->releaseCache();
            delete cache;
        }
    }
    delete file; // leaves the scratch manager and removes the file on disk
}

NodeCache* CacheManager::cacheForSceneNode(SceneNode* sceneNode)
{
    return cacheForNode(sceneNode, true, true);
}

NodeCache* CacheManager::createCache(Node* node)
{
    if (!node)
        return nullptr;
    ScratchManager* scratch = ScratchManager::current();
    auto* file = dynamic_cast<CacheScratchFile*>(scratch ? scratch->findScratchFile(node->uniqueId(), ScratchFile::CacheFile)
                                                         : nullptr);
    if (!file)
        file = m_files.value(node->uniqueId(), nullptr);
    bool fresh = false;
    if (!file) {
        file = newFile(node);
        fresh = true;
    } else if (!m_files.values().contains(file)) {
        // A file read with the project's scratch index is adopted here.
        if (ScratchManager* owner = file->scratchManager())
            owner->claimScratchFile(file);
        m_files.insert(file->uniqueId(), file);
    }
    file->loadIntoMemory();
    NodeCache* cache = file->cache();
    if (!fresh) {
        // A cache evaluated before the node last changed is stale; one never
        // evaluated counts as older than any change.
        const QDateTime evaluated = cache ? cache->lastEvaluationTime() : QDateTime();
        const bool stale = !cache || cache->node() != node || !evaluated.isValid() ||
                           evaluated < node->lastModified();
        if (stale) {
            deleteFile(file);
            file = newFile(node);
            cache = file->cache();
        }
    }
    if (cache)
        m_caches.insert(node, cache);
    listenTo(node);
    return cache;
}

NodeCache* CacheManager::cacheForNode(Node* node, bool searchInside, bool create)
{
    if (!node)
        return nullptr;
    // A cache keeps the node it was made for until that node goes, so the
    // table's key finds it; one whose node went answers for nothing.
    if (NodeCache* cache = m_caches.value(node, nullptr); cache && cache->node() == node)
        return cache;
    if (searchInside) {
        for (NodeCache* top : qAsConst(m_caches)) {
            if (NodeCache* found = top->cacheForNode(node, true))
                return found;
        }
    }
    if (!create)
        return nullptr;
    // A member of a graph is evaluated inside its top graph's cache: a
    // top-level cache of its own would be a second evaluation of it that
    // no pass keeps in step (and, mid-pass, one made while the graph's
    // cache has not taken the new member in yet). Its place is found in
    // the top graph's cache, or nothing.
    Graph* top = node->topGraph();
    if (top && top != node) {
        NodeCache* topCache = cacheForNode(top, false, true);
        return topCache ? topCache->cacheForNode(node, true) : nullptr;
    }
    return createCache(node);
}

NodeCache* CacheManager::cacheForAddress(const GraphAddress& address)
{
    const QVector<GraphAddress::AddressNode>& steps = address.nodes();
    if (steps.size() < 2) {
        Node* node = address.toNode();
        if (!node)
            qCDebug(lcEvaluation) << "No Node";
        return node ? cacheForNode(node, false, true) : nullptr;
    }
    if (!address.toLibraryItem())
        return nullptr;
    Node* node = GraphAddress(steps.first().id, steps.first().type).toNode();
    NodeCache* cache = node ? m_caches.value(node, nullptr) : nullptr;
    if (!cache)
        qCDebug(lcEvaluation) << "no cache";
    for (int i = 1; i < steps.size() && node; ++i) {
        const QUuid& id = steps.at(i).id;
        if (node->attributes() & Node::GraphAttribute) {
            auto* graph = dynamic_cast<Graph*>(node);
            node = graph ? graph->findNodeByUniqueId(id) : nullptr;
        } else if (node->attributes() & Node::LayerAttribute) {
            // A layer keeps its bolts among its nodes.
            Node* bolt = nullptr;
            if (auto* layer = dynamic_cast<Layer*>(node)) {
                const QList<Node*> members = layer->nodes();
                for (Node* member : members) {
                    if (member->uniqueId() == id && (member->attributes() & Node::BoltAttribute))
                        bolt = member;
                }
            }
            node = bolt;
        } else if (node->attributes() & Node::Container) {
            // A container (an instance) stands for the node it holds: the
            // address up to this step names that node, read back through
            // the project, and the container's cache answers for its cache.
            GraphAddress held;
            for (int k = 0; k <= i; ++k)
                held.append(steps.at(k));
            Node* inner = held.toNode();
            if (inner && inner->uniqueId() == id)
                node = inner;
        }
        if (!node) {
            qCDebug(lcEvaluation) << "could not find";
            return nullptr;
        }
        cache = cache ? cache->cacheForNode(node, false) : createCache(node);
    }
    return cache;
}

void CacheManager::listenTo(Node* node)
{
    if (!node || m_listened.contains(node))
        return;
    m_listened.insert(node);
    node->addEventListener(this, QByteArrayLiteral("CacheManager"));
}

void CacheManager::addCache(NodeCache* cache)
{
    if (!cache || !cache->node())
        return;
    m_caches.insert(cache->node(), cache);
    listenTo(cache->node());
}

void CacheManager::drain(NodeCache* cache)
{
    if (!m_pool || !cache)
        return;
    if (!cache->isInPass() && !cache->isEvaluating())
        return;
    // Node hooks reach the cache's node and parameters while a job runs:
    // nothing it holds may go before the job is out.
    m_pool->cancelAllJobs();
    m_pool->waitForIdle();
}

void CacheManager::destroyCache(NodeCache* cache)
{
    if (!cache)
        return;
    // By value: the pointer may be one the manager already let go of.
    for (auto it = m_caches.constBegin(); it != m_caches.constEnd(); ++it) {
        if (it.value() == cache) {
            destroyCache(it.key());
            return;
        }
    }
}

void CacheManager::destroyCache(Node* node)
{
    auto it = m_caches.find(node);
    if (it == m_caches.end())
        return;
    qCDebug(lcEvaluation) << "Begin destroy";
    delete detachCache(it);
    qCDebug(lcEvaluation) << "end destroy";
}

NodeCache* CacheManager::detachCache(QHash<Node*, NodeCache*>::iterator it)
{
    Node* node = it.key();
    NodeCache* cache = it.value();
    m_caches.erase(it);
    if (m_listened.remove(node))
        node->removeEventListener(this);
    drain(cache);
    cache->destroy();
    // A detached cache sends nothing: its file must let go here.
    for (CacheScratchFile* file : qAsConst(m_files)) {
        if (file->cache() == cache)
            file->releaseCache();
    }
    return cache;
}

void CacheManager::saveCache(NodeCache* cache)
{
    if (!cache)
        return;
    bool held = false;
    for (NodeCache* c : qAsConst(m_caches))
        held = held || c == cache;
    if (!held || !cache->node())
        return;
    ScratchManager* scratch = ScratchManager::current();
    ScratchFile* file = scratch ? scratch->findScratchFile(cache->node()->uniqueId(), ScratchFile::CacheFile) : nullptr;
    if (file)
        file->saveToDisk();
}

void CacheManager::saveAndDestroy(NodeCache* cache)
{
    if (!cache)
        return;
    // By value, as destroyCache looks: the pointer may be one the manager
    // already let go of.
    auto it = m_caches.begin();
    while (it != m_caches.end() && it.value() != cache)
        ++it;
    ScratchManager* scratch = ScratchManager::current();
    CacheScratchFile* file = it != m_caches.end() && cache->node() && scratch
                                 ? m_files.value(it.key()->uniqueId(), nullptr)
                                 : nullptr;
    // A cache in a pass is not written (its job writes it), as saveCache
    // would not write it either.
    if (!file || file->cache() != cache
        || scratch->findScratchFile(it.key()->uniqueId(), ScratchFile::CacheFile) != file || cache->isInPass()) {
        saveCache(cache);
        destroyCache(cache);
        return;
    }
    qCDebug(lcEvaluation) << "Begin destroy";
    // Detached, the cache hears nothing more and nobody reaches it: the
    // worker is its only reader, and its file owns it from here.
    file->saveInBackground(detachCache(it));
    qCDebug(lcEvaluation) << "end destroy";
}

void CacheManager::clearAll()
{
    const QList<NodeCache*> caches = m_caches.values();
    for (NodeCache* cache : caches)
        drain(cache);
    m_caches.clear();
    for (Node* node : qAsConst(m_listened))
        node->removeEventListener(this);
    m_listened.clear();
    for (NodeCache* cache : caches)
        cache->destroy();
    for (CacheScratchFile* file : qAsConst(m_files)) {
        if (file->cache() && caches.contains(file->cache()))
            file->releaseCache();
    }
    for (NodeCache* cache : caches)
        delete cache;
    const QList<CacheScratchFile*> files = m_files.values();
    m_files.clear();
    for (CacheScratchFile* file : files)
        delete file;
}

void CacheManager::forget(Node* node)
{
    m_listened.remove(node);
    auto it = m_caches.find(node);
    if (it == m_caches.end())
        return;
    NodeCache* cache = it.value();
    m_caches.erase(it);
    drain(cache);
    // Leaves the node's listeners (the node is still telling them), so the
    // cache can go now; its file lets go of it on the way.
    cache->destroy();
    for (CacheScratchFile* file : qAsConst(m_files)) {
        if (file->cache() == cache)
            file->releaseCache();
    }
    delete cache;
}

void CacheManager::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(a)
    Q_UNUSED(b)
    if (code == ModelWillBeDestroyed || code == ModelDeleted)
        forget(static_cast<Node*>(sender));
}

void CacheManager::reduceMemory(MemoryHealth health)
{
    const QList<NodeCache*> caches = m_caches.values();
    for (NodeCache* cache : caches)
        cache->reduceMemory(health);
}

} // namespace krel
