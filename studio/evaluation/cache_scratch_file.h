#pragma once
// The scratch file of one node's saved evaluation cache.
//
// Threading: GUI thread only, but for the write `saveInBackground` hands to
// a worker of the global thread pool.

#include "studio/core/scratch_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QUuid>
#include <QVersionNumber>

#include <memory>

namespace krel {

class Node;
class NodeCache;

// The evaluation cache of one node, under the node's id. The file owns the
// cache it holds until the cache is destroyed (its node goes, or the cache
// manager destroys it), when the file lets go of it.
class CacheScratchFile : public ScratchFile
{
public:
    CacheScratchFile();
    // A fresh cache made by the node, saved at once.
    explicit CacheScratchFile(Node* node);
    ~CacheScratchFile() override;

    // Reads the cache back when none is held; stays unloaded when no cache
    // came of the file.
    void loadIntoMemory() override;
    void unloadFromMemory() override;
    bool isModified() const override { return false; }
    bool saveToDisk() override;
    // A cache is written whole, and only when asked: here, at once.
    bool autosaveToDisk(ScratchManager* manager) override;
    // A cache read back by a file nobody claimed is the file's to delete.
    void dropUnclaimedContent() override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    NodeCache* cache() const { return m_cache; }
    QDateTime lastSaved() const { return m_lastSaved; }
    // Forgets the cache without deleting it: whoever calls this deletes it.
    void releaseCache();

    // Writes a cache that was detached from its node (destroyed, not
    // deleted) to disk on a worker and deletes it on this thread once it is
    // written: encoding a scene's rasters takes seconds, and a graph that
    // closes must not wait for it. The file owns the cache from here on.
    // Everything else the file is asked to do first ends the write, and so
    // does its destruction (a project closing, the program quitting).
    void saveInBackground(NodeCache* detached);
    bool isSavingInBackground() const { return m_writing != nullptr; }
    // Ends the write in the background, if any, and deletes its cache: waits
    // for the worker at work on it, or writes it here when no worker has
    // started on it (the pool may be busy with renders for long).
    void finishBackgroundSave();

private:
    struct Listener;
    struct Writing;
    // The record's content: the id, the kind, then the cache's record (or
    // the bytes held when there is no cache).
    static void writeContent(QDataStream& stream, const QUuid& id, NodeCache* cache, const QByteArray& bytes);
    void holdCache(NodeCache* cache);
    void cacheFromBytes();
    // The cache of the byte array record at the stream's position, read
    // without copying the record; null (the stream where it was) when the
    // record has to be read as bytes. `tried` tells whether a cache was
    // made and its reading failed.
    NodeCache* cacheInPlace(QDataStream& stream, const QUuid& id, const QVersionNumber& version, bool* tried);
    NodeCache* m_cache = nullptr;
    QByteArray m_bytes;
    // The version of the program that wrote the bytes held.
    QVersionNumber m_bytesVersion;
    // Whether a cache of the bytes' node read them and failed, or they are
    // the empty record of a cache left out: reading them again gives the
    // same answer, and any copy on disk is these bytes.
    bool m_bytesRefused = false;
    QDateTime m_lastSaved;
    std::unique_ptr<Listener> m_listener;
    // The write in the background and the detached cache it writes.
    std::shared_ptr<Writing> m_writing;
    NodeCache* m_written = nullptr;
};

} // namespace krel
