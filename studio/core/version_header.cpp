#include "studio/core/version_header.h"

#include "kernel/geometry/packed_reads.h"
#include "kernel/geometry/packed_writes.h"

#include <QDataStream>
#include <QVector>

#include <algorithm>

namespace krel {

QVersionNumber readVersionHeader(QIODevice& device)
{
    QDataStream in(&device);
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok)
        return QVersionNumber();
    const qint64 remaining = device.bytesAvailable();
    if (qint64(count) * 4 > remaining)
        return QVersionNumber();
    QVector<int> segments;
    segments.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        qint32 segment = 0;
        in >> segment;
        if (in.status() != QDataStream::Ok)
            return QVersionNumber();
        segments.append(segment);
    }
    return QVersionNumber(segments);
}

QDataStream& readVersionNumber(QDataStream& stream, QVersionNumber& version)
{
    version = QVersionNumber();
    quint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok)
        return stream;
    // Every record opens with a version of three numbers or fewer: those
    // are read without a list on the heap, which the version keeps inline.
    // They come in one read.
    int head[3] = {0, 0, 0};
    const int inHead = int(std::min<quint32>(count, 3));
    PackedReads in(stream, inHead * 4);
    for (int i = 0; i < inHead; ++i)
        in >> head[i];
    if (stream.status() != QDataStream::Ok)
        return stream;
    switch (count) {
    case 0: return stream;
    case 1: version = QVersionNumber(head[0]); return stream;
    case 2: version = QVersionNumber(head[0], head[1]); return stream;
    case 3: version = QVersionNumber(head[0], head[1], head[2]); return stream;
    default: break;
    }
    QVector<int> segments {head[0], head[1], head[2]};
    for (quint32 i = 3; i < count; ++i) {
        qint32 segment = 0;
        stream >> segment;
        if (stream.status() != QDataStream::Ok)
            return stream;
        segments.append(segment);
    }
    version = QVersionNumber(segments);
    return stream;
}

namespace {

// The bytes a big-endian stream writes for `version`, kept (per thread) for
// as long as the same version is written.
const QByteArray& keptVersionBytes(const QVersionNumber& version)
{
    struct Kept {
        QVersionNumber version;
        QByteArray bytes;
    };
    thread_local Kept kept;
    if (kept.bytes.isEmpty() || kept.version != version || kept.version.segmentCount() != version.segmentCount()) {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << version;
        }
        kept = Kept{version, bytes};
    }
    return kept.bytes;
}

} // namespace

void writeVersionNumber(QDataStream& stream, const QVersionNumber& version)
{
    // The kept bytes are those of a big-endian stream, the default.
    if (stream.byteOrder() != QDataStream::BigEndian) {
        stream << version;
        return;
    }
    const QByteArray& bytes = keptVersionBytes(version);
    stream.writeRawData(bytes.constData(), bytes.size());
}

void writeVersionNumber(PackedWrites& out, const QVersionNumber& version)
{
    if (!out.packed()) {
        writeVersionNumber(out.stream(), version);
        return;
    }
    const QByteArray& bytes = keptVersionBytes(version);
    out.raw(bytes.constData(), bytes.size());
}

} // namespace krel
