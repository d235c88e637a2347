#include "studio/parameters/stored_variant.h"

#include <QByteArray>
#include <QMetaType>
#include <QMutex>
#include <QSet>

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

} // namespace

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
    stream >> typeId >> isNull;
    if (stream.status() != QDataStream::Ok)
        return refuseStoredVariant(stream, value);

    int type = QMetaType::UnknownType;
    if (typeId == quint32(QMetaType::User)) {
        QByteArray name;
        stream >> name;
        if (stream.status() != QDataStream::Ok || name.isEmpty())
            return refuseStoredVariant(stream, value);
        // Qt writes the name with its terminating zero.
        if (name.endsWith('\0'))
            name.chop(1);
        type = QMetaType::type(name.constData());
        if (!isStoredValueType(type))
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
