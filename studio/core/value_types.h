#pragma once
// The value types that travel inside stored QVariants, declared to Qt's
// meta-type system under the names written into streams ("krel::" and the
// type's short name), with their stream operators. The registry runs the
// registration once while it is built, before any plug-in loads and before
// anything is read.
//
// So far the material (kept in the platform settings store) and the
// variable description are registered; the other value types join them
// with the graph model.

#include "kernel/graphic/graphic.h"

#include <QDataStream>
#include <QMetaType>

namespace krel {

void registerValueTypes();

// Variable type (int32), component (int32), name.
QDataStream& operator<<(QDataStream& stream, const VariableInfo& info);
QDataStream& operator>>(QDataStream& stream, VariableInfo& info);

} // namespace krel

Q_DECLARE_METATYPE(krel::VariableInfo)
