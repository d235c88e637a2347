#include "studio/core/gathered_writes.h"

#include "studio/core/written_file.h"

#include <QFileDevice>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#endif

namespace krel {

namespace {
// Large enough that a file device writes each block straight through.
constexpr qint64 BlockBytes = 1024 * 1024;
// How much is handed to a file before its disk writes are started.
constexpr qint64 WritebackBytes = 8 * BlockBytes;

#ifdef Q_OS_LINUX
// Closes descriptors on a thread of its own. A file copied from is mostly
// the one the new file replaces at its commit, so closing its last
// descriptor frees it: its pages are dropped and its blocks given back,
// which for a scene of tens of megabytes took a quarter of an autosave's
// time outside the final sync. Nothing is read through a descriptor once
// it is handed over here.
//
// Made once and never destroyed, so that a write finishing while the
// process ends (a static's destructor) still finds it; the thread is left
// waiting at exit, which closes whatever is left.
class SourceCloser
{
public:
    void close(int handle)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_started) {
            // Without a thread to close it, the descriptor is closed here.
            try {
                std::thread(&SourceCloser::run, this).detach();
            } catch (const std::system_error&) {
                lock.unlock();
                ::close(handle);
                return;
            }
            m_started = true;
        }
        m_handles.push_back(handle);
        lock.unlock();
        m_wake.notify_one();
    }

    // Returns once every descriptor handed over before the call is closed.
    void waitUntilClosed()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_closed.wait(lock, [this] { return m_handles.empty() && !m_closing; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_handles.empty(); });
            std::vector<int> handles;
            handles.swap(m_handles);
            m_closing = true;
            lock.unlock();
            for (int handle : handles)
                ::close(handle);
            lock.lock();
            m_closing = false;
            m_closed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_closed;
    std::vector<int> m_handles;
    bool m_closing = false;
    bool m_started = false;
};

SourceCloser& sourceCloser()
{
    static SourceCloser* const closer = new SourceCloser;
    return *closer;
}

// Copies `length` bytes of `from` at `offset` to `to` at `at`, block by
// block through `buffer`; `written` hears where the file written stands
// after each block.
//
// The system's own copy between files (copy_file_range) goes a page at a
// time where the files share no blocks: an autosave of tens of megabytes
// took a fifth longer with it than with reads and writes of whole blocks.
template <class Written>
bool copyStretch(int from, qint64 offset, int to, qint64 at, qint64 length, char* buffer, qint64 capacity,
                 const Written& written)
{
    qint64 in = offset;
    qint64 out = at;
    for (qint64 left = length; left > 0;) {
        const qint64 read = ::pread(from, buffer, std::size_t(std::min(left, capacity)), in);
        if (read < 0 && errno == EINTR)
            continue;
        // The source ends before the stretch does, or cannot be read.
        if (read <= 0)
            return false;
        for (qint64 put = 0; put < read;) {
            const qint64 n = ::pwrite(to, buffer + put, std::size_t(read - put), out + put);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            put += n;
        }
        in += read;
        out += read;
        left -= read;
        written(out);
    }
    return true;
}
#endif
} // namespace

void DeferredCopies::closeAll(const std::vector<Source>& sources)
{
#ifdef Q_OS_LINUX
    for (const Source& source : sources)
        if (source.handle >= 0)
            sourceCloser().close(source.handle);
#else
    Q_UNUSED(sources)
#endif
}

DeferredCopies::~DeferredCopies() { closeAll(m_sources); }

bool DeferredCopies::make(int handle)
{
    if (m_copies.empty())
        return true;
#ifdef Q_OS_LINUX
    char* buffer = static_cast<char*>(std::malloc(std::size_t(BlockBytes)));
    bool ok = buffer != nullptr && handle >= 0;
    for (const Copy& copy : m_copies) {
        if (!ok)
            break;
        Source& source = m_sources[copy.source];
        // The disk writes of each large stretch start as it is copied, so
        // that the sync after waits only for the last of it.
        qint64 hinted = copy.to;
        ok = source.handle >= 0 &&
             copyStretch(source.handle, copy.from, handle, copy.to, copy.length, buffer, BlockBytes, [&](qint64 end) {
                 if (end - hinted < WritebackBytes)
                     return;
                 ::sync_file_range(handle, hinted, end - hinted, SYNC_FILE_RANGE_WRITE);
                 hinted = end;
             });
        if (!ok)
            source.file->forget();
    }
    std::free(buffer);
    return ok;
#else
    Q_UNUSED(handle)
    return false;
#endif
}

GatheredWrites::GatheredWrites(QIODevice* target) : m_target(target)
{
    m_data = static_cast<char*>(std::malloc(std::size_t(BlockBytes)));
    m_capacity = m_data ? BlockBytes : 0;
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (m_target && !m_target->isSequential())
        QIODevice::seek(m_target->pos());
#ifdef Q_OS_LINUX
    if (auto* file = qobject_cast<QFileDevice*>(m_target)) {
        m_file = file;
        m_handle = file->handle();
        m_writebackFrom = std::max<qint64>(0, file->pos());
    }
#endif
}

GatheredWrites::~GatheredWrites()
{
    DeferredCopies::closeAll(m_sources);
    std::free(m_data);
}

std::unique_ptr<DeferredCopies> GatheredWrites::takeDeferredCopies()
{
    auto copies = std::make_unique<DeferredCopies>();
    copies->m_sources = std::move(m_sources);
    copies->m_copies = std::move(m_deferred);
    m_sources.clear();
    m_deferred.clear();
    return copies;
}

void GatheredWrites::waitForClosedSources()
{
#ifdef Q_OS_LINUX
    sourceCloser().waitUntilClosed();
#endif
}

bool GatheredWrites::isSequential() const
{
    return !m_target || m_target->isSequential();
}

qint64 GatheredWrites::size() const
{
    if (!m_target)
        return 0;
    return std::max(m_target->size(), m_target->pos() + m_size + m_copyLength);
}

bool GatheredWrites::seek(qint64 pos)
{
    if (!m_target || m_target->isSequential() || !handOver() || !m_target->seek(pos))
        return false;
    return QIODevice::seek(pos);
}

bool GatheredWrites::finish()
{
    return handOver();
}

bool GatheredWrites::canPatchLengths() const
{
    return m_target && !m_target->isSequential() && !m_failed;
}

bool GatheredWrites::patchLength(qint64 at, quint32 length)
{
    if (!canPatchLengths() || at < 0)
        return false;
    const char bytes[4] = {char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
    // Where the gathered bytes start in the device.
    const qint64 blockStart = pos() - m_size;
    if (at >= blockStart && at + 4 <= blockStart + m_size) {
        std::memcpy(m_data + (at - blockStart), bytes, sizeof(bytes));
        return true;
    }
    const qint64 end = pos();
    if (at + 4 > end || !handOver())
        return false;
    if (!m_target->seek(at) || m_target->write(bytes, 4) != 4 || !m_target->seek(end)) {
        m_failed = true;
        return false;
    }
    return true;
}

bool GatheredWrites::copyFrom(const std::shared_ptr<WrittenFile>& source, qint64 offset, qint64 length)
{
#ifdef Q_OS_LINUX
    if (m_failed || m_handle < 0 || !m_data || isSequential() || !source || !source->isCommitted() || offset < 0 ||
        length <= 0 || offset > source->size() - length)
        return false;
    if (m_copyLength > 0 && m_sources[m_copySource].file == source && offset == m_copyFrom + m_copyLength) {
        m_copyLength += length;
    } else {
        std::size_t at = 0;
        while (at < m_sources.size() && m_sources[at].file != source)
            ++at;
        if (at == m_sources.size())
            m_sources.push_back({source, source->openCommitted()});
        if (m_sources[at].handle < 0 || !handOver())
            return false;
        m_copySource = at;
        m_copyFrom = offset;
        m_copyLength = length;
    }
    if (!QIODevice::seek(pos() + length))
        return false;
    // A long run of copies is made as it grows, so that its disk writes
    // start while the rest of the file is still being made; a failure
    // shows at the next write or the finish.
    if (m_copyLength >= WritebackBytes && !m_deferCopies)
        makeCopy();
    return true;
#else
    Q_UNUSED(source)
    Q_UNUSED(offset)
    Q_UNUSED(length)
    return false;
#endif
}

bool GatheredWrites::makeCopy()
{
    if (m_copyLength == 0)
        return true;
    const qint64 length = m_copyLength;
    m_copyLength = 0;
    if (m_deferCopies) {
        // Its place is left open: the next bytes go after it.
        const qint64 to = m_target->pos();
        DeferredCopies::Copy* last = m_deferred.empty() ? nullptr : &m_deferred.back();
        if (last && last->source == m_copySource && last->from + last->length == m_copyFrom &&
            last->to + last->length == to)
            last->length += length;
        else
            m_deferred.push_back({m_copySource, m_copyFrom, to, length});
        if (!m_target->seek(to + length)) {
            m_failed = true;
            return false;
        }
        return true;
    }
    Source& source = m_sources[m_copySource];
    // The copy goes past whatever the file device still buffers, which
    // goes first.
    const qint64 to = m_target->pos();
    const bool ok = m_file->flush() && copyBytes(source.handle, m_copyFrom, to, length) && m_target->seek(to + length);
    if (!ok) {
        m_failed = true;
        m_copyFailed = true;
        source.file->forget();
    }
    return ok;
}

bool GatheredWrites::copyBytes(int from, qint64 offset, qint64 to, qint64 length)
{
#ifdef Q_OS_LINUX
    return copyStretch(from, offset, m_handle, to, length, m_data, m_capacity,
                       [this](qint64 end) { startWriteback(end); });
#else
    Q_UNUSED(from)
    Q_UNUSED(offset)
    Q_UNUSED(to)
    Q_UNUSED(length)
    return false;
#endif
}

bool GatheredWrites::handOver()
{
    if (m_failed || !makeCopy())
        return false;
    if (m_size == 0)
        return true;
    const qint64 written = m_target ? m_target->write(m_data, m_size) : -1;
    m_failed = written != m_size;
    m_size = 0;
    if (!m_failed)
        startWriteback(m_target->pos());
    return !m_failed;
}

void GatheredWrites::startWriteback(qint64 end)
{
#ifdef Q_OS_LINUX
    if (m_handle < 0)
        return;
    if (end - m_writebackFrom < WritebackBytes)
        return;
    // Only a hint: whatever it does not start, the final sync still writes.
    ::sync_file_range(m_handle, m_writebackFrom, end - m_writebackFrom, SYNC_FILE_RANGE_WRITE);
    m_writebackFrom = end;
#endif
}

qint64 GatheredWrites::readData(char* data, qint64 maxSize)
{
    Q_UNUSED(data)
    Q_UNUSED(maxSize)
    return -1;
}

qint64 GatheredWrites::writeData(const char* data, qint64 size)
{
    if (m_failed || !m_target || !m_data)
        return -1;
    if (size <= 0)
        return 0;
    if (m_copyLength > 0 && !makeCopy())
        return -1;
    if (m_size + size > m_capacity) {
        if (!handOver())
            return -1;
        // A block larger than the buffer goes straight through.
        if (size >= m_capacity)
            return m_target->write(data, size) == size ? size : (m_failed = true, -1);
    }
    std::memcpy(m_data + m_size, data, std::size_t(size));
    m_size += size;
    return size;
}

} // namespace krel
