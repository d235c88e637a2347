#pragma once
// The value types that travel inside stored QVariants, declared to Qt's
// meta-type system under the names written into streams ("krel::" and the
// type's short name), with aliases and their stream operators. The registry
// runs the registration once while it is built, before any plug-in loads
// and before anything is read. The names and stream forms belong to the
// project file format.

#include "kernel/graphic/graphic.h"
#include "kernel/raster/color.h"
#include "studio/parameters/graph_address.h"
#include "studio/plugins/kind_stage.h"

#include <QDataStream>
#include <QMetaType>
#include <QString>

namespace krel {

void registerValueTypes();

class PluginFactory;
// registerValueTypes as a row of a registry's kind table: at the stage
// before plug-ins.
void registerValueTypeKinds(PluginFactory& registry, KindStage stage);

// Variable type (int32), component (int32), name.
QDataStream& operator<<(QDataStream& stream, const VariableInfo& info);
QDataStream& operator>>(QDataStream& stream, VariableInfo& info);

// The text forms variants of these types convert to.
QString colorToString(const Color& color);
QString graphAddressToString(const GraphAddress& address);

} // namespace krel

Q_DECLARE_METATYPE(krel::VariableInfo)
