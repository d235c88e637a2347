#pragma once
// A file this process wrote and committed, known by what the system said of
// it at the commit, so that stretches of it can be copied into the next file
// instead of being held in memory or made again: a scratch file written
// anew after one edit copies the records that did not change from the copy
// it replaces.
//
// A stretch is copied only while the file at the path is provably the one
// committed: the same device and inode, size, modification and change
// times. Removing it, putting another file there, cutting it short or
// writing into it changes one of them (the change time cannot be set back);
// on file systems with fine-grained timestamps (ext4, XFS, Btrfs and tmpfs
// since Linux 6.13) even a write in the same clock tick as the commit does,
// since the commit's times were read. Once a check fails, or a copy from it
// fails, the file is forgotten for good and its stretches are written anew.
//
// Linux only; elsewhere no file is ever noted as committed.
//
// Threading: one thread at a time.

#include <QByteArray>
#include <QString>

#include <QtGlobal>

namespace krel {

class WrittenFile
{
public:
    WrittenFile() = default;
    WrittenFile(const WrittenFile&) = delete;
    WrittenFile& operator=(const WrittenFile&) = delete;

    // Notes the file as written through `handle` once its last byte is
    // written, before the commit that puts it at its path.
    void noteWritten(int handle);
    // Notes the file now at `path` as the committed one, when it is the file
    // noted written; false (and the file is never copied from) otherwise.
    bool noteCommitted(const QString& path);

    // Whether stretches of the file may still be copied: committed and not
    // forgotten.
    bool isCommitted() const { return m_committed && !m_forgotten; }
    // The file's size when it was committed.
    qint64 size() const { return m_size; }
    // Opens the file at its path for reading when it is still the file
    // committed; otherwise forgets it and answers -1. The caller closes the
    // descriptor.
    int openCommitted();
    // Stretches of the file are never copied again.
    void forget() { m_forgotten = true; }

private:
    QByteArray m_path;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_size = -1;
    qint64 m_modified = 0;
    qint64 m_changed = 0;
    bool m_written = false;
    bool m_committed = false;
    bool m_forgotten = false;
};

} // namespace krel
