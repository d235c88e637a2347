/*
 * Streams a variable description as two 32-bit integers and a name, and registers it and the
 * material with Qt so that variants holding them can be saved and read.
 */
#include "studio/core/value_types.h"

#include "kernel/paint/material.h"

namespace krel {

QDataStream& operator<<(QDataStream& stream, const VariableInfo& info)
{
    return stream << qint32(info.type) << qint32(info.component) << info.name;
}

QDataStream& operator>>(QDataStream& stream, VariableInfo& info)
{
    // Read into fixed-width locals in the order written; the enums' own size must not affect the
    // format.
    qint32 type = 0;
    qint32 component = 0;
    QString name;
    stream >> type >> component >> name;
    info.type = VariableType(type);
    info.component = Component(component);
    info.name = name;
    return stream;
}

namespace {

template <typename T>
void registerType(const char* name, const char* streamAlias)
{
    qRegisterMetaType<T>(name);
    qRegisterMetaTypeStreamOperators<T>(streamAlias);
}

} // namespace

void registerValueTypes()
{
    registerType<Material>("krel::Material", "Material");
    registerType<VariableInfo>("krel::VariableInfo", "VariableInfo");
}

} // namespace krel
