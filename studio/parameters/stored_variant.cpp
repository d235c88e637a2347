#include "studio/parameters/stored_variant.h"

#include "kernel/geometry/packed_reads.h"
#include "kernel/geometry/packed_writes.h"
#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/graphic/graphic_mask.h"
#include "kernel/masks/component_mask.h"
#include "kernel/paint/gradient.h"
#include "kernel/paint/material.h"
#include "kernel/paint/pattern.h"
#include "kernel/raster/color.h"
#include "kernel/raster/raster.h"
#include "studio/parameters/falloff_curve.h"
#include "studio/parameters/graph_address.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/multi_option_selection.h"

#include <QByteArray>
#include <QMetaType>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace krel {

namespace {

bool isStoredBuiltinType(int type)
{
    switch (type) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::QChar:
        case QMetaType::QString:
        case QMetaType::QByteArray:
        case QMetaType::QColor:
        // The diagram keeps a block's place as a QPoint node variable.
        case QMetaType::QPoint:
        case QMetaType::QPointF:
        case QMetaType::QSizeF:
        case QMetaType::QRectF:
            return true;
        default:
            return false;
    }
}

// The value meta-types (studio/plugins/value_types.cpp registers them and
// their stream operators); a stream may name a type by any of its aliases.
const char* const storedValueTypeNames[] = {
    "krel::GraphAddress",  "krel::point_d",    "krel::point_i",       "krel::point_f",
    "krel::bounds_d",      "krel::bounds_i",   "krel::bounds_f",      "krel::rect_d",
    "krel::rect_i",        "krel::rect_f",     "krel::size_d",        "krel::size_i",
    "krel::size_f",        "krel::margin_d",   "krel::margin_i",      "krel::margin_f",
    "krel::Color",         "krel::trans_affine", "krel::LayerTransform", "krel::Material",
    "krel::ComponentMask", "krel::GraphicMask", "krel::VariableInfo", "krel::Gradient",
    "krel::Pattern",       "krel::Raster",     "krel::FalloffCurve",  "krel::MultiOptionSelection",
};

// Records may be read on more than one thread.
QMutex& storedTypesMutex()
{
    static QMutex mutex;
    return mutex;
}

// The value types plug-ins added; guarded by storedTypesMutex.
QSet<int>& pluginStoredTypes()
{
    static QSet<int> types;
    return types;
}

// The ids are fixed once every value type is registered; until then (a
// record read before start-up registered them) they are looked up afresh.
bool isStoredValueType(int type)
{
    if (type == QMetaType::UnknownType)
        return false;
    static QSet<int> known;
    QMutexLocker lock(&storedTypesMutex());
    if (pluginStoredTypes().contains(type))
        return true;
    if (known.isEmpty()) {
        QSet<int> ids;
        for (const char* name : storedValueTypeNames) {
            const int id = QMetaType::type(name);
            if (id == QMetaType::UnknownType) {
                ids.clear();
                break;
            }
            ids.insert(id);
        }
        if (ids.isEmpty()) {
            for (const char* name : storedValueTypeNames) {
                if (QMetaType::type(name) == type)
                    return true;
            }
            return false;
        }
        known = ids;
    }
    return known.contains(type);
}

bool refuseStoredVariant(QDataStream& stream, QVariant& value)
{
    value = QVariant();
    stream.setStatus(QDataStream::ReadCorruptData);
    return false;
}

// ---- writing ----

// A value's fields as its stream operator writes them, gathered.
using PackValue = void (*)(PackedWrites&, const void*);

template <class T>
void pack(PackedWrites& out, const void* v)
{
    out << *static_cast<const T*>(v);
}

// The geometric values' fields as their stream operators write them.
template <class T>
void packFields(PackedWrites& out, const void* v)
{
    detail::writeFields(out, *static_cast<const T*>(v));
}

// Values with records of their own go to their operators straight, without
// Qt's look-up of the operator by type id.
template <class T>
void writeThrough(PackedWrites& out, const void* v)
{
    out.stream() << *static_cast<const T*>(v);
}

struct WrittenType
{
    // The name the stream gives, as Qt writes it for the type id.
    QByteArray name;
    PackValue pack = nullptr;
};

// The value types with a writer of their own here, by meta-type id above
// User; made on first use.
class WrittenTypes
{
public:
    WrittenTypes()
    {
        add<point_d>(&packFields<point_d>);
        add<point_i>(&packFields<point_i>);
        add<point_f>(&packFields<point_f>);
        add<bounds_d>(&packFields<bounds_d>);
        add<bounds_i>(&packFields<bounds_i>);
        add<bounds_f>(&packFields<bounds_f>);
        add<rect_d>(&packFields<rect_d>);
        add<rect_i>(&packFields<rect_i>);
        add<rect_f>(&packFields<rect_f>);
        add<size_d>(&packFields<size_d>);
        add<size_i>(&packFields<size_i>);
        add<size_f>(&packFields<size_f>);
        add<margin_d>(&packFields<margin_d>);
        add<margin_i>(&packFields<margin_i>);
        add<margin_f>(&packFields<margin_f>);
        add<Color>(&pack<Color>);
        add<trans_affine>(&pack<trans_affine>);
        add<LayerTransform>(&pack<LayerTransform>);
        add<GraphAddress>(&pack<GraphAddress>);
        add<Material>(&writeThrough<Material>);
        add<Gradient>(&writeThrough<Gradient>);
        add<Pattern>(&writeThrough<Pattern>);
        add<Raster>(&writeThrough<Raster>);
        add<ComponentMask>(&writeThrough<ComponentMask>);
        add<GraphicMask>(&writeThrough<GraphicMask>);
        add<FalloffCurve>(&writeThrough<FalloffCurve>);
        add<MultiOptionSelection>(&writeThrough<MultiOptionSelection>);
    }

    const WrittenType* find(int type) const
    {
        const int index = type - int(QMetaType::User);
        if (index < 0 || index >= int(m_types.size()) || !m_types[std::size_t(index)].pack)
            return nullptr;
        return &m_types[std::size_t(index)];
    }

private:
    template <class T>
    void add(PackValue pack)
    {
        const int id = qMetaTypeId<T>();
        const int index = id - int(QMetaType::User);
        const char* name = QMetaType::typeName(id);
        if (index < 0 || !name)
            return;
        // Until its stream operators are registered Qt writes no value for
        // the type; such a type stays with Qt's writer, whose bytes these
        // must be.
        QByteArray probe;
        QDataStream stream(&probe, QIODevice::WriteOnly);
        const T value {};
        if (!QMetaType::save(stream, id, &value))
            return;
        if (index >= int(m_types.size()))
            m_types.resize(std::size_t(index) + 1);
        m_types[std::size_t(index)] = {QByteArray(name), pack};
    }

    std::vector<WrittenType> m_types;
};

const WrittenTypes& writtenTypes()
{
    static const WrittenTypes types;
    return types;
}

} // namespace

void writeStoredVariant(QDataStream& stream, const QVariant& value)
{
    PackedWrites out(stream);
    writeStoredVariant(out, value);
}

void writeStoredVariant(PackedWrites& out, const QVariant& value)
{
    if (!out.packed()) {
        out.stream() << value;
        return;
    }
    // Qt's form at the records' version: the type id (User for every
    // meta-type), the null flag, for a meta-type its name with the closing
    // zero, then the value.
    const int type = value.userType();
    const qint8 isNull = qint8(value.data_ptr().is_null);
    const void* data = value.constData();
    switch (type) {
    case QMetaType::Bool:
        out << quint32(type) << isNull << *static_cast<const bool*>(data);
        return;
    case QMetaType::Int:
        out << quint32(type) << isNull << *static_cast<const qint32*>(data);
        return;
    case QMetaType::UInt:
        out << quint32(type) << isNull << *static_cast<const quint32*>(data);
        return;
    case QMetaType::LongLong:
        out << quint32(type) << isNull << *static_cast<const qint64*>(data);
        return;
    case QMetaType::ULongLong:
        out << quint32(type) << isNull << *static_cast<const quint64*>(data);
        return;
    case QMetaType::Double:
        out << quint32(type) << isNull << *static_cast<const double*>(data);
        return;
    case QMetaType::Float:
        out << quint32(type) << isNull << *static_cast<const float*>(data);
        return;
    case QMetaType::QString:
        out << quint32(type) << isNull << *static_cast<const QString*>(data);
        return;
    case QMetaType::QByteArray:
        out << quint32(type) << isNull << *static_cast<const QByteArray*>(data);
        return;
    default:
        break;
    }
    const WrittenType* written = writtenTypes().find(type);
    if (!written) {
        out.stream() << value;
        return;
    }
    out << quint32(QMetaType::User) << isNull << written->name.constData();
    written->pack(out, data);
}

bool registerStoredValueType(int metaTypeId)
{
    // Qt's own types keep their fixed answer: several of their readers
    // trust the file.
    if (metaTypeId < int(QMetaType::User) || !QMetaType::isRegistered(metaTypeId))
        return false;
    QMutexLocker lock(&storedTypesMutex());
    pluginStoredTypes().insert(metaTypeId);
    return true;
}

namespace {

// The meta-type a stored value's name (a byte array, as Qt writes it, with
// the closing zero) names; UnknownType for an empty name or one no type
// has. A project names the same few kinds hundreds of thousands of times,
// and Qt's look-up takes a lock and compares names each time: the names
// seen last on this thread are kept with their ids. Only names that found
// a type are kept, so a kind registered later is found then.
int readStoredTypeName(QDataStream& stream)
{
    quint32 length = 0;
    stream >> length;
    if (stream.status() != QDataStream::Ok || length == 0xffffffffu || length == 0)
        return QMetaType::UnknownType;
    constexpr quint32 Short = 128;
    if (length > Short) {
        // Longer than any name a record writes: read as Qt reads a byte
        // array, in steps, so that a false length never allocates at once.
        QByteArray name;
        quint32 left = length;
        while (left > 0 && stream.status() == QDataStream::Ok) {
            const int step = int(std::min<quint32>(left, 1024 * 1024));
            const int at = name.size();
            name.resize(at + step);
            if (stream.readRawData(name.data() + at, step) != step) {
                stream.setStatus(QDataStream::ReadPastEnd);
                return QMetaType::UnknownType;
            }
            left -= quint32(step);
        }
        if (name.endsWith('\0'))
            name.chop(1);
        return QMetaType::type(name.constData());
    }
    char bytes[Short + 1];
    if (stream.readRawData(bytes, int(length)) != int(length)) {
        stream.setStatus(QDataStream::ReadPastEnd);
        return QMetaType::UnknownType;
    }
    int size = int(length);
    if (bytes[size - 1] == '\0')
        --size;
    bytes[size] = '\0';
    struct Known {
        QByteArray name;
        int type = QMetaType::UnknownType;
    };
    static thread_local std::array<Known, 16> known;
    static thread_local std::size_t next = 0;
    for (const Known& k : known)
        if (k.name.size() == size && std::memcmp(k.name.constData(), bytes, std::size_t(size)) == 0)
            return k.type;
    // The name up to its first zero, as Qt's look-up reads it.
    const int type = QMetaType::type(bytes);
    if (type != QMetaType::UnknownType) {
        known[next] = Known{QByteArray(bytes, size), type};
        next = (next + 1) % known.size();
    }
    return type;
}

} // namespace

bool readStoredVariant(QDataStream& stream, QVariant& value)
{
    value = QVariant();
    if (stream.status() != QDataStream::Ok)
        return false;
    // Records are written at the default version, which Qt 5 streams
    // variants at: a type id, a null flag and, for meta-types, the name.
    if (stream.version() < QDataStream::Qt_5_0)
        return refuseStoredVariant(stream, value);
    quint32 typeId = 0;
    qint8 isNull = 0;
    PackedReads(stream, 4 + 1) >> typeId >> isNull;
    if (stream.status() != QDataStream::Ok)
        return refuseStoredVariant(stream, value);

    int type = QMetaType::UnknownType;
    if (typeId == quint32(QMetaType::User)) {
        type = readStoredTypeName(stream);
        if (stream.status() != QDataStream::Ok || !isStoredValueType(type))
            return refuseStoredVariant(stream, value);
    } else if (typeId == quint32(QMetaType::UnknownType)) {
        return true;
    } else {
        if (typeId >= quint32(QMetaType::User) || !isStoredBuiltinType(int(typeId)))
            return refuseStoredVariant(stream, value);
        type = int(typeId);
    }

    // The value is made in place, default-constructed, and read into: a
    // value made on the heap first and copied in costs an allocation per
    // field. A kind that cannot be made leaves the variant invalid.
    Q_UNUSED(isNull)
    QVariant read(type, nullptr);
    if (!read.isValid() || !QMetaType::load(stream, type, read.data()) || stream.status() != QDataStream::Ok)
        return refuseStoredVariant(stream, value);
    value = read;
    return true;
}

} // namespace krel
