#include "studio/core/gathered_writes.h"

#include <QFileDevice>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace krel {

namespace {
// Large enough that a file device writes each block straight through.
constexpr qint64 BlockBytes = 1024 * 1024;
// How much is handed to a file before its disk writes are started.
constexpr qint64 WritebackBytes = 8 * BlockBytes;
} // namespace

GatheredWrites::GatheredWrites(QIODevice* target) : m_target(target)
{
    m_data = static_cast<char*>(std::malloc(std::size_t(BlockBytes)));
    m_capacity = m_data ? BlockBytes : 0;
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (m_target && !m_target->isSequential())
        QIODevice::seek(m_target->pos());
#ifdef Q_OS_LINUX
    if (auto* file = qobject_cast<QFileDevice*>(m_target)) {
        m_handle = file->handle();
        m_writebackFrom = std::max<qint64>(0, file->pos());
    }
#endif
}

GatheredWrites::~GatheredWrites()
{
    std::free(m_data);
}

bool GatheredWrites::isSequential() const
{
    return !m_target || m_target->isSequential();
}

qint64 GatheredWrites::size() const
{
    if (!m_target)
        return 0;
    return std::max(m_target->size(), m_target->pos() + m_size);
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

bool GatheredWrites::handOver()
{
    if (m_failed)
        return false;
    if (m_size == 0)
        return true;
    const qint64 written = m_target ? m_target->write(m_data, m_size) : -1;
    m_failed = written != m_size;
    m_size = 0;
    if (!m_failed)
        startWriteback();
    return !m_failed;
}

void GatheredWrites::startWriteback()
{
#ifdef Q_OS_LINUX
    if (m_handle < 0)
        return;
    const qint64 end = m_target->pos();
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
