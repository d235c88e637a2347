#pragma once
// The application's one owner of top-level evaluation caches: the caches of
// nodes that are not evaluated as members of another cache. Caches are made
// through the open project's scratch folder, so that a cache's state can be
// paged out and found again; they are found by node and by graph address,
// destroyed on request and asked to give memory back when the memory
// monitor says so.
//
// A cache made by `createCache` is held by its cache scratch file, which the
// manager owns; the manager deletes caches only when destroying them. No
// cache a job still holds is deleted: its jobs are cancelled and drained
// first.
//
// Threading: GUI thread only.

#include "studio/core/event_dispatcher.h"
#include "studio/core/memory.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

namespace krel {

class CacheScratchFile;
class EvaluationPool;
class GraphAddress;
class Node;
class NodeCache;
class SceneNode;

class CacheManager : public QObject, public IEventListener
{
    Q_OBJECT
public:
    explicit CacheManager(QObject* parent = nullptr);
    ~CacheManager() override;

    // Follows the memory limits of `memory` (may be null).
    void init(Memory* memory);
    // The pool whose jobs may hold the caches; without one nothing needs
    // draining (no job is ever made).
    void setEvaluationPool(EvaluationPool* pool) { m_pool = pool; }
    EvaluationPool* evaluationPool() const { return m_pool; }

    // The node's cache held by its cache scratch file: the file found for
    // the node, unless it was evaluated before the node last changed, else
    // a new one. Null for a null node or when the node makes no cache.
    NodeCache* createCache(Node* node);
    // The node's top-level cache; else, with search, the node's cache inside
    // a top-level cache; else, with create, `createCache`.
    NodeCache* cacheForNode(Node* node, bool searchInside, bool create);
    NodeCache* cacheForSceneNode(SceneNode* sceneNode);
    // The cache at an address: the library item's node's cache, then down
    // through members, contained nodes and bolts.
    NodeCache* cacheForAddress(const GraphAddress& address);
    bool containsCacheForNode(Node* node) const { return m_caches.contains(node); }
    void addCache(NodeCache* cache);
    // Cancels and drains the jobs that may hold the cache, destroys it and
    // deletes it. Safe for a pointer the manager no longer holds (nothing
    // happens).
    void destroyCache(NodeCache* cache);
    void destroyCache(Node* node);
    // Pages the cache out to its scratch file; nothing for a cache the
    // manager does not hold or one without a file.
    void saveCache(NodeCache* cache);
    // What a graph session does with a cache it closes or gives back:
    // `saveCache`, then `destroyCache`, but the cache is written by its
    // file on a worker and deleted once written (see
    // CacheScratchFile::saveInBackground), so the caller does not wait for
    // the encoding of its rasters. A cache without a file of its own, or in
    // a pass, goes the way of `saveCache` and `destroyCache`.
    void saveAndDestroy(NodeCache* cache);
    int cacheCount() const { return m_caches.size(); }
    QList<NodeCache*> caches() const { return m_caches.values(); }
    void clearAll();
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void reduceMemory(MemoryHealth health);

public slots:
    void periodicMaintenance() { reduceMemory(PeriodicMaintenance); }
    void softLimitReached() { reduceMemory(SoftLimitReached); }
    void hardLimitReached() { reduceMemory(HardLimitReached); }

private:
    CacheScratchFile* newFile(Node* node);
    void deleteFile(CacheScratchFile* file);
    // Cancels every job and waits for the running ones when the cache is
    // held by a pass.
    void drain(NodeCache* cache);
    // Takes the cache at `it` out of the table, stops listening to its
    // node, drains it and detaches it from the node and its file; the
    // caller deletes it or hands it on.
    NodeCache* detachCache(QHash<Node*, NodeCache*>::iterator it);
    void forget(Node* node);

    void listenTo(Node* node);

    QHash<Node*, NodeCache*> m_caches;
    // The nodes the manager listens to: every node it made a cache for, as
    // long as the node lives.
    QSet<Node*> m_listened;
    // The cache scratch files made or adopted here, by node id.
    QHash<QUuid, CacheScratchFile*> m_files;
    EvaluationPool* m_pool = nullptr;
};

} // namespace krel
