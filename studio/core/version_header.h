#pragma once
// The version number that heads preset and library files.

#include <QIODevice>
#include <QVersionNumber>

namespace krel {

// Reads a QVersionNumber as written by QDataStream (a quint32 count, then
// that many qint32 parts). A count the device cannot hold, or a short
// device, gives an empty version; nothing is allocated from the count
// before it is checked.
QVersionNumber readVersionHeader(QIODevice& device);

} // namespace krel
