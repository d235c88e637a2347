#pragma once
// The bytes of a scene's node scratch file as a write from scratch makes
// them, and as the disk holds them: what the autosave tests compare.

#include "studio/core/program_version.h"
#include "studio/core/scratch_file.h"
#include "studio/graph/node.h"

#include <QByteArray>
#include <QDataStream>
#include <QFile>

namespace krel::test {

// No record is kept from an earlier file on this path.
inline QByteArray wholeScratchWrite(const ScratchFile* file, Node* scene)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << programVersion() << qint32(ScratchFile::NodeFile) << file->uniqueId() << qint32(ScratchFile::NodeFile)
        << scene;
    return bytes;
}

// Empty when the file cannot be read.
inline QByteArray fileContents(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

} // namespace krel::test
