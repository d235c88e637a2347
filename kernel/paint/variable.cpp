/*
 * Streams variables through base pointers: a type number goes first, from which the reader creates
 * the matching object, then component and name, and last the variable's own data.
 */
#include "kernel/paint/variable.h"

#include "kernel/paint/material.h"

namespace krel {

// The caller owns the new object; an unknown type gives null.
BaseVariable* createVariable(qint32 type)
{
    const std::string noName;
    const Component none = Component(0);
    switch (type) {
    case VariableDouble:
        return new DoubleVariable(noName, none, 0, 0.0);
    case VariableInt:
        return new IntVariable(noName, none, 0, 0);
    case VariablePoint:
        return new PointVariable(noName, none, 0, point_d(0, 0));
    case VariableVector:
        return new VectorVariable(noName, none, 0, vector_d(0, 0));
    case VariableColor:
        return new ColorVariable(noName, none, 0, Color(false));
    case VariableMaterialFill:
        return new MaterialFillVariable(noName, none, 0, MaterialFill());
    case VariableTransform:
        return new TransformVariable(noName, none, 0, trans_affine());
    default:
        return nullptr;
    }
}

QDataStream& operator<<(QDataStream& s, const BaseVariable* variable)
{
    // Nothing marks a null in the stream, so a caller that writes a count must leave nulls out of
    // it.
    if (!variable)
        return s;
    s << qint32(variable->variableType()) << qint32(variable->component)
      << QString::fromStdString(variable->name);
    variable->writeToStream(s);
    return s;
}

QDataStream& operator>>(QDataStream& s, BaseVariable*& variable)
{
    // The old pointer is overwritten without being deleted.
    variable = nullptr;
    qint32 type = 0;
    s >> type;
    if (s.status() != QDataStream::Ok)
        return s;
    BaseVariable* created = createVariable(type);
    if (!created) {
        s.setStatus(QDataStream::ReadCorruptData);
        return s;
    }
    qint32 component = 0;
    QString name;
    s >> component >> name;
    created->component = Component(component);
    created->name = name.toStdString();
    created->readFromStream(s);
    // Handed over even if reading failed after the type, so the caller must check the stream
    // status and still owns the object.
    variable = created;
    return s;
}

} // namespace krel
