#pragma once
// Per-element variables: a named array of values, one per element of one
// component kind of a vector graphic (a thickness per point, a colour per
// path, a transform per child graphic ...).
//
// `BaseVariable` is what the graphic stores, copies, merges, resizes and
// streams without knowing the value type; `Variable<T, VT>` holds values of
// one type. The graphic sizes a variable by its component's element count.

#include "kernel/geometry/component.h"
#include "kernel/geometry/primitives.h"
#include "kernel/geometry/stream_utils.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/raster/color.h"

#include <QDataStream>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <string>
#include <vector>

namespace krel {

class MaterialFill;

// The stored numbers of the value types.
enum VariableType : qint32 {
    VariableDouble = 0,
    VariableInt = 1,
    VariablePoint = 2,
    VariableVector = 3,
    VariableColor = 4,
    VariableMaterialFill = 5,
    VariableTransform = 6,
};

// The VariableType of a value type, for templates that take only T.
template <class T>
struct VariableTypeOf;
template <>
struct VariableTypeOf<double> { static constexpr VariableType value = VariableDouble; };
template <>
struct VariableTypeOf<int> { static constexpr VariableType value = VariableInt; };
template <>
struct VariableTypeOf<point_d> { static constexpr VariableType value = VariablePoint; };
template <>
struct VariableTypeOf<vector_d> { static constexpr VariableType value = VariableVector; };
template <>
struct VariableTypeOf<Color> { static constexpr VariableType value = VariableColor; };
template <>
struct VariableTypeOf<MaterialFill> { static constexpr VariableType value = VariableMaterialFill; };
template <>
struct VariableTypeOf<trans_affine> { static constexpr VariableType value = VariableTransform; };

class BaseVariable {
public:
    BaseVariable() = default;
    BaseVariable(const std::string& name_, Component component_) : component(component_), name(name_) {}
    virtual ~BaseVariable() = default;

    virtual VariableType variableType() const = 0;
    virtual void resize(std::uint64_t count) = 0;
    // Resizes to exactly offset + other's element count and copies other's
    // elements from `offset` on. A variable of another type (or null) is
    // ignored.
    virtual void merge(const BaseVariable* other, unsigned offset) = 0;
    // A new copy that the caller owns.
    virtual BaseVariable* clone() const = 0;
    // The payload: version, element count, elements, default value.
    virtual void readFromStream(QDataStream&) {}
    virtual void writeToStream(QDataStream&) const {}

    Component component = Component(0);
    // UTF-8.
    std::string name;

protected:
    BaseVariable(const BaseVariable&) = default;
    BaseVariable& operator=(const BaseVariable&) = default;
};

namespace detail {
// Element stream forms. int travels as int32; the other types use their
// own record (two doubles for points and vectors, six for transforms).
template <class T>
inline void writeElement(QDataStream& s, const T& v)
{
    s << v;
}
template <class T>
inline void readElement(QDataStream& s, T& v)
{
    s >> v;
}
template <>
inline void writeElement<int>(QDataStream& s, const int& v)
{
    s << qint32(v);
}
template <>
inline void readElement<int>(QDataStream& s, int& v)
{
    qint32 i = 0;
    s >> i;
    v = i;
}
} // namespace detail

template <class T, VariableType VT = VariableTypeOf<T>::value>
class Variable : public BaseVariable {
public:
    using value_type = T;
    static constexpr VariableType Type = VT;

    Variable(const std::string& name_, Component component_, std::uint64_t count, T defaultValue_)
        : BaseVariable(name_, component_), items(std::size_t(count), defaultValue_), defaultValue(defaultValue_)
    {
    }
    Variable(const Variable&) = default;
    Variable& operator=(const Variable&) = default;

    VariableType variableType() const override { return VT; }

    void resize(std::uint64_t count) override { items.resize(std::size_t(count), defaultValue); }

    void merge(const BaseVariable* other, unsigned offset) override
    {
        if (!other || other->variableType() != VT)
            return;
        const auto* o = dynamic_cast<const Variable*>(other);
        if (!o)
            return;
        // Copied first: `other` may be this variable.
        const std::vector<T> incoming = o->items;
        items.resize(std::size_t(offset) + incoming.size(), defaultValue);
        std::copy(incoming.begin(), incoming.end(), items.begin() + std::ptrdiff_t(offset));
    }

    BaseVariable* clone() const override { return new Variable(*this); }

    void readFromStream(QDataStream& s) override
    {
        qint16 version = 0;
        qint32 count = 0;
        s >> version >> count;
        if (s.status() != QDataStream::Ok)
            return;
        if (count < 0) {
            s.setStatus(QDataStream::ReadCorruptData);
            return;
        }
        items.clear();
        // What was read before the data ended stays in `items`.
        if (!readCountedEntries<T>(s, count, items, [](QDataStream& in, T& v) { detail::readElement(in, v); },
                                   defaultValue))
            return;
        T d = defaultValue;
        detail::readElement(s, d);
        if (s.status() == QDataStream::Ok)
            defaultValue = d;
    }

    void writeToStream(QDataStream& s) const override
    {
        s << qint16(1) << qint32(items.size());
        for (const T& v : items)
            detail::writeElement(s, v);
        detail::writeElement(s, defaultValue);
    }

    // The value of element i, or the default past the end.
    const T& value(std::size_t i) const { return i < items.size() ? items[i] : defaultValue; }

    std::vector<T> items;
    T defaultValue;
};

using DoubleVariable = Variable<double, VariableDouble>;
using IntVariable = Variable<int, VariableInt>;
using PointVariable = Variable<point_d, VariablePoint>;
using VectorVariable = Variable<vector_d, VariableVector>;
using ColorVariable = Variable<Color, VariableColor>;
using MaterialFillVariable = Variable<MaterialFill, VariableMaterialFill>;
using TransformVariable = Variable<trans_affine, VariableTransform>;

// Creates an empty variable (no name, component 0, no elements, the type's
// default value) of a stored type number; null for an unknown number.
BaseVariable* createVariable(qint32 type);

// The variable record: type, component, name, then the payload.
QDataStream& operator<<(QDataStream& s, const BaseVariable* variable);
// Creates the variable of the streamed type and reads it; `variable`
// receives the new object, which the caller owns (its previous value is not
// deleted), also when the payload ends early. When nothing is created (an
// unknown type, which also marks the stream corrupt, or no data) `variable`
// is null.
QDataStream& operator>>(QDataStream& s, BaseVariable*& variable);

} // namespace krel
