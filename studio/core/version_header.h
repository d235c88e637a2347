#pragma once
// The version number that heads preset and library files.

#include <QDataStream>
#include <QIODevice>
#include <QVersionNumber>

namespace krel {

class PackedWrites;

// Reads a QVersionNumber as written by QDataStream (a quint32 count, then
// that many qint32 parts). A count the device cannot hold, or a short
// device, gives an empty version; nothing is allocated from the count
// before it is checked.
QVersionNumber readVersionHeader(QIODevice& device);

// Reads a QVersionNumber in the same form from a record stream. Qt's own
// reader reserves room for the count before reading any part; this one
// reads part by part, so a hostile count fails at the end of the data
// (stream status not Ok) instead of allocating.
QDataStream& readVersionNumber(QDataStream& stream, QVersionNumber& version);

// Writes a QVersionNumber as `stream << version` does. Every node and
// parameter record starts with the writer's version, so the bytes of the
// last version written are kept (per thread) and written again while the
// version stays the same.
void writeVersionNumber(QDataStream& stream, const QVersionNumber& version);
// The same, gathered with the fields around it.
void writeVersionNumber(PackedWrites& out, const QVersionNumber& version);

} // namespace krel
