#pragma once
// Reading a stored QVariant as one of the kernel's value types,
// shared by the parameter kinds that hold them: a value of the type is taken
// as it is, another value is converted when Qt knows a conversion, and
// anything else gives the fallback.

#include <QVariant>

namespace krel {

template <class T>
T variantAs(const QVariant& value, const T& fallback)
{
    const int type = qMetaTypeId<T>();
    if (value.userType() == type)
        return value.value<T>();
    if (!value.isValid() || !value.canConvert(type))
        return fallback;
    QVariant converted = value;
    if (!converted.convert(type))
        return fallback;
    return converted.value<T>();
}

} // namespace krel

namespace krel {

// The memory estimate of the value a QVariant holds, read in place when it
// is of the type (large values such as rasters are not copied for it).
template <class T>
unsigned int variantMemoryUsage(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<T>())
        return unsigned(static_cast<const T*>(value.constData())->memoryUsage());
    return unsigned(variantAs(value, T()).memoryUsage());
}

} // namespace krel
