#pragma once
// Reading a QVariant that a record stored with Qt's `stream << variant`.
// Qt's own reader builds whatever type the stream names, and the readers of
// many Qt types (fonts, polygons, regions, images) trust the file with
// allocations or crash on damage. This reader takes Qt's stream form as it
// is (type id, null flag, the type's name for meta-types, the value) but
// builds only the types records store; any other type leaves the variant
// null, sets ReadCorruptData and reads no further.

#include <QDataStream>
#include <QVariant>

namespace krel {

bool readStoredVariant(QDataStream& stream, QVariant& value);

// Adds a plug-in's value meta-type to the types the reader builds, so its
// parameter values read back from records. Its stream operators must be
// registered and must survive damaged input (no allocation the stream has
// not shown it can fill). Only user meta-types are taken; answers whether
// the type is now accepted. Safe to call more than once and on any thread.
bool registerStoredValueType(int metaTypeId);

} // namespace krel
