/*
 * Records what identifies a file while it is being written, and later opens it only if that
 * identity still holds. The calls go in order: noteWritten on the open handle, noteCommitted once
 * the file is at its path, then openCommitted for each copy. Each step compares against the fields
 * an earlier one stored.
 */
#include "studio/core/written_file.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace krel {

#ifdef Q_OS_LINUX
namespace {

qint64 nanoseconds(const struct timespec& t)
{
    // 2 seconds and 5 nanoseconds give 2000000005, so one comparison covers both fields.
    return qint64(t.tv_sec) * 1000000000 + qint64(t.tv_nsec);
}

} // namespace
#endif

void WrittenFile::noteWritten(int handle)
{
    // Cleared first, so a failed fstat cannot leave the note of an earlier file standing.
    m_written = false;
#ifdef Q_OS_LINUX
    struct stat info;
    if (handle < 0 || ::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode))
        return;
    m_device = quint64(info.st_dev);
    m_inode = quint64(info.st_ino);
    m_size = qint64(info.st_size);
    m_modified = nanoseconds(info.st_mtim);
    m_written = true;
#else
    Q_UNUSED(handle)
#endif
}

bool WrittenFile::noteCommitted(const QString& path)
{
    m_committed = false;
#ifdef Q_OS_LINUX
    if (!m_written || m_forgotten)
        return false;
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // The commit renames the file, which moves its change time and nothing
    // else: anything else moved means the path names another file.
    if (quint64(info.st_dev) != m_device || quint64(info.st_ino) != m_inode || qint64(info.st_size) != m_size ||
        nanoseconds(info.st_mtim) != m_modified)
        return false;
    m_path = name;
    // Taken only now, because the rename has just moved it.
    m_changed = nanoseconds(info.st_ctim);
    m_committed = true;
    return true;
#else
    Q_UNUSED(path)
    return false;
#endif
}

int WrittenFile::openCommitted()
{
#ifdef Q_OS_LINUX
    if (!isCommitted())
        return -1;
    int handle = -1;
    do
        handle = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
    while (handle < 0 && errno == EINTR);
    struct stat info;
    // The open descriptor is checked, not the path, so the file compared is the very one the
    // caller will read.
    if (handle >= 0 && ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode) &&
        quint64(info.st_dev) == m_device && quint64(info.st_ino) == m_inode && qint64(info.st_size) == m_size &&
        nanoseconds(info.st_mtim) == m_modified && nanoseconds(info.st_ctim) == m_changed)
        return handle;
    if (handle >= 0)
        ::close(handle);
    m_forgotten = true;
    return -1;
#else
    return -1;
#endif
}

} // namespace krel
