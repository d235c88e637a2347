#include "studio/evaluation/cache_scratch_file.h"

#include "studio/core/logging.h"
#include "studio/core/pool_task.h"
#include "studio/core/record_window.h"
#include "studio/core/scratch_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/node.h"
#include "studio/graph/node_scratch_file.h"
#include "studio/parameters/event_code.h"

#include "kernel/graphic/graphic.h"

#include <QBuffer>
#include <QDebug>
#include <QThreadPool>

#include <climits>
#include <condition_variable>
#include <mutex>

namespace krel {

namespace {
[[maybe_unused]] const bool kCacheFilesInstalled =
    ScratchFile::installKind(ScratchFile::CacheFile, []() -> ScratchFile* { return new CacheScratchFile(); });
} // namespace

// The file hears its cache's destroy request through this, so that the file
// never holds a cache that is going away.
struct CacheScratchFile::Listener : IEventListener
{
    explicit Listener(CacheScratchFile* file) : file(file) {}
    void receiveEvent(int code, void* sender, void* a, void* b) override
    {
        Q_UNUSED(a)
        Q_UNUSED(b)
        if (code == ModelWillBeDestroyed && sender == file->m_cache)
            file->releaseCache();
    }
    CacheScratchFile* file;
};

// A write in the background. The worker publishes its end through the lock,
// which the file takes before it deletes the cache the worker read. The
// pool may be busy with other work (renders) for long: a file that needs
// the write done before a worker has taken it up writes it itself, and the
// worker that starts later finds it taken and does nothing.
struct CacheScratchFile::Writing
{
    std::mutex lock;
    std::condition_variable ended;
    // Whether a worker or the file has taken the write up.
    bool taken = false;
    bool done = false;
    bool saved = false;
    // The file waiting, for the hand-back to end the write on the file's
    // thread; null once the file has ended it. Touched on that thread only.
    CacheScratchFile* file = nullptr;
    // What the write writes, set before it is handed out.
    const CacheScratchFile* writer = nullptr;
    QString path;
    QUuid id;
    NodeCache* cache = nullptr;

    // Writes the record unless another thread has taken the write up.
    void writeUnlessTaken()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (taken)
                return;
            taken = true;
        }
        const bool written = writer->writeFileAt(
            path, [this](QDataStream& stream) { writeContent(stream, id, cache, QByteArray()); });
        {
            std::lock_guard<std::mutex> guard(lock);
            done = true;
            saved = written;
        }
        ended.notify_all();
    }
};

CacheScratchFile::CacheScratchFile()
    : ScratchFile(QUuid(), CacheFile, false), m_listener(std::make_unique<Listener>(this))
{
    setExtension(QStringLiteral("cache"));
}

CacheScratchFile::CacheScratchFile(Node* node)
    : ScratchFile(node ? node->uniqueId() : QUuid(), CacheFile, true), m_listener(std::make_unique<Listener>(this))
{
    setExtension(QStringLiteral("cache"));
    m_lastSaved = QDateTime::currentDateTime();
    if (node)
        holdCache(node->createCache(nullptr));
    if (!m_cache)
        setIsLoadedInMemory(false);
    saveToDisk();
}

CacheScratchFile::~CacheScratchFile()
{
    // The worker writes at this file's path: it is removed only after.
    finishBackgroundSave();
    if (m_cache) {
        NodeCache* cache = m_cache;
        // A cache still attached to its node tells the file to let go.
        cache->destroy();
        if (m_cache == cache) {
            releaseCache();
            delete cache;
        }
    }
}

void CacheScratchFile::holdCache(NodeCache* cache)
{
    m_cache = cache;
    if (m_cache)
        m_cache->addEventListener(m_listener.get(), QByteArrayLiteral("CacheScratchFile"));
}

void CacheScratchFile::releaseCache()
{
    if (!m_cache)
        return;
    setIsLoadedInMemory(false);
    m_cache->removeEventListener(m_listener.get());
    m_cache = nullptr;
    dispatchEvent(131, nullptr, nullptr); // unloaded
}

void CacheScratchFile::saveInBackground(NodeCache* detached)
{
    finishBackgroundSave();
    if (!detached)
        return;
    auto writing = std::make_shared<Writing>();
    writing->file = this;
    writing->writer = this;
    writing->path = path();
    writing->id = uniqueId();
    writing->cache = detached;
    m_writing = writing;
    m_written = detached;
    startPoolTask(
        QThreadPool::globalInstance(), [writing] { writing->writeUnlessTaken(); }, nullptr,
        [writing] {
            if (CacheScratchFile* file = writing->file)
                file->finishBackgroundSave();
        });
}

void CacheScratchFile::finishBackgroundSave()
{
    if (!m_writing)
        return;
    const std::shared_ptr<Writing> writing = std::move(m_writing);
    m_writing.reset();
    // Written here when no worker has started on it.
    writing->writeUnlessTaken();
    bool saved = false;
    {
        std::unique_lock<std::mutex> lock(writing->lock);
        writing->ended.wait(lock, [&writing] { return writing->done; });
        saved = writing->saved;
    }
    writing->file = nullptr;
    NodeCache* written = m_written;
    m_written = nullptr;
    delete written;
    if (saved)
        m_lastSaved = QDateTime::currentDateTime();
}

void CacheScratchFile::dropUnclaimedContent()
{
    finishBackgroundSave();
    if (!m_cache)
        return;
    NodeCache* cache = m_cache;
    cache->destroy();
    releaseCache();
    delete cache;
}

void CacheScratchFile::loadIntoMemory()
{
    finishBackgroundSave();
    if (m_cache)
        return;
    // Bytes read with the project's scratch index, before the file had a
    // manager to find its node through, make the cache now; the disk holds
    // no copy of them yet.
    cacheFromBytes();
    if (m_cache) {
        setIsLoadedInMemory(true);
        return;
    }
    setIsLoadedInMemory(false);
    // Bytes their node's cache refused are all there is of the record: a
    // file on disk, when there is one, holds them again.
    if (m_bytesRefused)
        return;
    ScratchFile::loadIntoMemory();
    if (!m_cache)
        setIsLoadedInMemory(false);
}

void CacheScratchFile::unloadFromMemory()
{
    finishBackgroundSave();
    if (!m_cache)
        return;
    // A cache that could not be written stays: its results would be lost.
    if (!saveToDisk())
        return;
    NodeCache* cache = m_cache;
    releaseCache();
    m_bytes.clear();
    m_bytesRefused = false;
    delete cache;
}

bool CacheScratchFile::saveToDisk()
{
    finishBackgroundSave();
    // A cache in a pass is written by its job; its state is saved later.
    if (m_cache && m_cache->isInPass())
        return false;
    if (!ScratchFile::saveToDisk())
        return false;
    m_lastSaved = QDateTime::currentDateTime();
    return true;
}

bool CacheScratchFile::autosaveToDisk(ScratchManager* manager)
{
    Q_UNUSED(manager)
    return saveToDisk();
}

void CacheScratchFile::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    finishBackgroundSave();
    // Each stage of a scene passes its graphic on, and the record holds it
    // once per stage: read back, the copies share their lists again.
    GraphicReadSharing sharing;
    QUuid id;
    if (!readContentHeader(stream, CacheFile, &id))
        return;
    bool tried = false;
    NodeCache* cache = cacheInPlace(stream, id.isNull() ? uniqueId() : id, version, &tried);
    QByteArray bytes;
    if (!cache) {
        stream >> bytes;
        if (stream.status() != QDataStream::Ok)
            return;
    }
    if (!id.isNull())
        setUniqueId(id);
    setIsLoadedInMemory(true);
    m_bytes = bytes;
    m_bytesVersion = version;
    // A record that failed in place fails from its bytes too. An empty one
    // is a cache its writer left out: there is nothing on disk to look for
    // either.
    m_bytesRefused = !cache && (tried || (!bytes.isNull() && bytes.isEmpty()));
    if (cache) {
        holdCache(cache);
        return;
    }
    cacheFromBytes();
    if (!m_bytes.isEmpty())
        setIsLoadedInMemory(false);
}

NodeCache* CacheScratchFile::cacheInPlace(QDataStream& stream, const QUuid& id, const QVersionNumber& version,
                                          bool* tried)
{
    *tried = false;
    // A scene's record runs to hundreds of megabytes: where the node it was
    // written for is known, the cache is read straight from the stream
    // instead of from a copy of its bytes. Everything else goes the way of
    // the bytes, which are kept until a cache can be made of them.
    ScratchManager* manager = scratchManager() ? scratchManager() : ScratchManager::indexBeingRead();
    QIODevice* device = stream.device();
    if (m_cache || !manager || !device || device->isSequential() || stream.status() != QDataStream::Ok)
        return nullptr;
    auto* nodeFile = dynamic_cast<NodeScratchFile*>(manager->findScratchFile(id, NodeFile));
    if (!nodeFile)
        return nullptr;
    nodeFile->loadIntoMemory();
    Node* node = nodeFile->node();
    if (!node)
        return nullptr;
    // The byte array's form: its length (all ones for a null array), then
    // its bytes.
    const qint64 at = device->pos();
    quint32 length = 0;
    stream >> length;
    const qint64 start = device->pos();
    const auto giveBack = [&] {
        stream.resetStatus();
        device->seek(at);
    };
    if (stream.status() != QDataStream::Ok || length == 0 || length == 0xffffffffu
        || qint64(length) > device->size() - start) {
        giveBack();
        return nullptr;
    }
    NodeCache* cache = node->createCache(nullptr);
    if (!cache) {
        giveBack();
        return nullptr;
    }
    *tried = true;
    bool read = false;
    {
        RecordWindow window(device, start, qint64(length));
        // Buffered: the cache reads a few bytes at a time.
        window.open(QIODevice::ReadOnly);
        QDataStream in(&window);
        NodeCache::ReadInfo info;
        info.version = version;
        info.withData = false;
        cache->readFromStream(in, info);
        read = in.status() == QDataStream::Ok;
    }
    if (read && device->seek(start + qint64(length)))
        return cache;
    // A damaged record gives no cache; its bytes are read as they stand.
    qCWarning(lcEvaluation) << "could not read the cache of" << id.toString();
    cache->destroy();
    delete cache;
    giveBack();
    return nullptr;
}

void CacheScratchFile::cacheFromBytes()
{
    ScratchManager* manager = scratchManager();
    if (!manager || m_bytes.isEmpty() || m_cache || m_bytesRefused)
        return;
    auto* nodeFile = dynamic_cast<NodeScratchFile*>(manager->findScratchFile(uniqueId(), NodeFile));
    if (nodeFile)
        nodeFile->loadIntoMemory();
    Node* node = nodeFile ? nodeFile->node() : nullptr;
    NodeCache* cache = node ? node->createCache(nullptr) : nullptr;
    if (!cache)
        return;
    GraphicReadSharing sharing;
    QDataStream in(m_bytes);
    NodeCache::ReadInfo info;
    info.version = m_bytesVersion;
    info.withData = false;
    cache->readFromStream(in, info);
    if (in.status() == QDataStream::Ok) {
        m_bytes.clear();
        holdCache(cache);
    } else {
        // A damaged record gives no cache; the bytes stay as read, and are
        // not read again.
        m_bytesRefused = true;
        qCWarning(lcEvaluation) << "could not read the cache of" << uniqueId().toString();
        cache->destroy();
        delete cache;
    }
}

void CacheScratchFile::writeToStream(QDataStream& stream)
{
    finishBackgroundSave();
    writeContent(stream, uniqueId(), m_cache, m_bytes);
}

void CacheScratchFile::writeContent(QDataStream& stream, const QUuid& id, NodeCache* cache, const QByteArray& bytes)
{
    stream << id << qint32(CacheFile);
    if (!cache) {
        stream << bytes;
        return;
    }
    NodeCache::WriteInfo info;
    info.withData = false;
    // A graphic nested deeper than its reader takes (a scene of layers each
    // inside the one before, hundreds deep) would make a record the cache
    // refuses when the project is opened again. Such a cache is left out:
    // its record is an empty byte array (a missing one, all ones, stands
    // for a cache unloaded to disk), and the node is evaluated anew.
    if (!cache->recordReadsBack(info)) {
        qCDebug(lcEvaluation) << "the cache of" << id.toString() << "nests too deep for its record; left out";
        stream << quint32(0);
        return;
    }
    // The record is a byte array: its length, then the cache's bytes. A
    // scene's cache runs to hundreds of megabytes, so where the device can
    // go back the bytes are written in place and the length after them,
    // instead of first gathering them all in memory.
    QIODevice* device = stream.device();
    if (device && !device->isSequential() && stream.status() == QDataStream::Ok) {
        const qint64 lengthAt = device->pos();
        stream << quint32(0);
        const qint64 start = device->pos();
        {
            QDataStream out(device);
            cache->writeToStream(out, info);
            if (out.status() != QDataStream::Ok)
                stream.setStatus(QDataStream::WriteFailed);
        }
        const qint64 end = device->pos();
        const qint64 length = end - start;
        // A byte array holds less than 2 GiB; the empty one is written as
        // the gathered form would write it.
        if (stream.status() != QDataStream::Ok || length <= 0 || length >= qint64(INT_MAX)) {
            if (stream.status() == QDataStream::Ok && length != 0)
                stream.setStatus(QDataStream::WriteFailed);
            if (length != 0 || stream.status() != QDataStream::Ok)
                return;
        }
        if (!device->seek(lengthAt)) {
            stream.setStatus(QDataStream::WriteFailed);
            return;
        }
        stream << quint32(length);
        if (!device->seek(end))
            stream.setStatus(QDataStream::WriteFailed);
        return;
    }
    QByteArray gathered;
    {
        QBuffer buffer(&gathered);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        cache->writeToStream(out, info);
    }
    stream << gathered;
}

} // namespace krel
