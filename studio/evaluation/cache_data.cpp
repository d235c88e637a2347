/*
 * Manages the lifetime, publication and serialization of the objects kept per port. Objects enter
 * a record's working list through replaceData, copyToSelection hands them to the published list,
 * and the stream operators save and restore the published side. Both lists may point at the same
 * object, so correct deletion rests on the owned flag: at most one slot may have it set for a
 * given object, and a transfer sets it on one side and clears it on the other.
 */
#include "studio/evaluation/cache_data.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"
#include "studio/graph/port.h"
#include "studio/parameters/stored_variant.h"

#include <algorithm>

namespace krel {

namespace {

// A void pointer carries no destructor, so the type tag decides which class is deleted; with any
// other tag the object is left alone, whatever the slot's flag says.
void destroyCacheObject(void* data, int type)
{
    if (!data)
        return;
    if (type == DataRaster)
        delete static_cast<Raster*>(data);
    else if (type == DataGraphic)
        delete static_cast<Graphic*>(data);
}

// A fresh empty object of the kind a raster or vector port never lacks.
void* emptyCacheObject(int type)
{
    if (type == DataRaster)
        return new Raster();
    if (type == DataGraphic)
        return new Graphic();
    return nullptr;
}

} // namespace

CacheData::~CacheData()
{
    destroy();
}

void CacheData::destroy()
{
    if (m_owned)
        destroyCacheObject(m_data, m_type);
    // The type tag stays; clearing the pointer and the flag makes a second call harmless.
    m_data = nullptr;
    m_owned = false;
}

// Unlike replace, this deletes the old object before storing the new pointer, so data must not be
// the object this slot already owns.
void CacheData::assign(int type, void* data, bool owned)
{
    destroy();
    m_data = data;
    m_type = type;
    m_owned = owned;
}

void CacheData::replace(int type, void* data, bool owned)
{
    // Storing the pointer already held must not delete it, so in that case only the flag changes
    // and the type tag stays as it was.
    if (data != m_data) {
        if (m_owned)
            destroyCacheObject(m_data, m_type);
        m_data = data;
        m_type = type;
    }
    m_owned = owned;
}

StoredCacheData::StoredCacheData(void* data, int type, bool owned) : m_type(type)
{
    m_data.append(new CacheData(data, type, owned));
    // The published entry borrows the object that the working entry may own, so the destructor
    // deletes it once.
    m_selection.append(new CacheData(data, type, false));
}

StoredCacheData::~StoredCacheData()
{
    qDeleteAll(m_data);
    qDeleteAll(m_selection);
}

CacheData* StoredCacheData::data(unsigned int index) const
{
    return index < unsigned(m_data.size()) ? m_data.at(int(index)) : nullptr;
}

CacheData* StoredCacheData::selectionData(unsigned int index) const
{
    return index < unsigned(m_selection.size()) ? m_selection.at(int(index)) : nullptr;
}

void StoredCacheData::replaceData(void* data, bool owned, unsigned int index)
{
    // Index 2 on an empty list appends three entries and fills the last. The published list is not
    // grown here; copyToSelection catches it up.
    while (unsigned(m_data.size()) <= index)
        m_data.append(new CacheData());
    m_data[int(index)]->replace(m_type, data, owned);
}

void StoredCacheData::copyToSelection()
{
    while (m_selection.size() < m_data.size())
        m_selection.append(new CacheData());
    const int n = std::min(m_data.size(), m_selection.size());
    for (int i = 0; i < n; ++i) {
        CacheData* from = m_data[i];
        CacheData* to = m_selection[i];
        if (from->isOwned()) {
            // Replacing deletes the object the published slot owned before. When both slots
            // already show the same object, as after construction, only the flag has to move.
            if (to->data() != from->data())
                to->replace(m_type, from->data(), true);
            to->setOwned(true);
            // The working slot keeps the pointer as a borrower, so replacing its content later
            // leaves the published object alone.
            from->setOwned(false);
        } else {
            if (from->data() == to->data())
                break;
            to->replace(m_type, from->data(), false);
        }
    }
}

void StoredCacheData::eraseData()
{
    const bool owned = m_type == DataRaster || m_type == DataGraphic;
    const int n = std::min(m_data.size(), m_selection.size());
    for (int i = 0; i < n; ++i) {
        m_data[i]->assign(m_type, emptyCacheObject(m_type), owned);
        // This needs an object of its own: for rasters and graphics both slots are marked as
        // owners, and a shared one would be deleted twice.
        m_selection[i]->assign(m_type, emptyCacheObject(m_type), owned);
    }
}

void StoredCacheData::eraseWorkingData()
{
    const bool owned = m_type == DataRaster || m_type == DataGraphic;
    for (CacheData* slot : qAsConst(m_data)) {
        // A working entry that points at a published object does not own
        // it, so this never deletes what the rest of the program reads.
        slot->assign(m_type, emptyCacheObject(m_type), owned);
    }
}

bool StoredCacheData::releaseBorrowed(const void* data)
{
    // Empty slots hold an unowned null, so a null argument would match them.
    if (!data)
        return false;
    const bool owned = m_type == DataRaster || m_type == DataGraphic;
    bool released = false;
    for (const QVector<CacheData*>* list : {&m_data, &m_selection}) {
        for (CacheData* slot : *list) {
            // A slot that owns the object is passed over, so the object itself is never deleted
            // here.
            if (slot->data() == data && !slot->isOwned()) {
                slot->assign(m_type, emptyCacheObject(m_type), owned);
                released = true;
            }
        }
    }
    return released;
}

unsigned int StoredCacheData::memoryUsage() const
{
    return sizeof(StoredCacheData);
}

PortCache::PortCache(const Port* port)
{
    if (!port)
        return;
    customType = port->customType();
    uniqueId = port->uniqueId();
    id = port->id();
    dataType = port->dataType();
    direction = port->direction();
    parameterPort = port->isParameter();
    attributes = port->attributes();
    // The static cast checks nothing, so the port's own answer decides whether its data is a
    // parameter. The pointer is borrowed and must not be used after the parameter is gone.
    if (parameterPort)
        parameter = static_cast<const Parameter*>(port->data());
}

void PortCache::addConnection(NodeCache* cache, unsigned int portId)
{
    connections.append(cache);
    connectedPortIds.append(portId);
}

void PortCache::removeConnection(NodeCache* cache)
{
    // Both lists lose the same index to stay paired: with caches A, B, A and port ids 1, 2, 3,
    // removing A leaves B, A and 2, 3. A cache that is not linked changes nothing.
    const int i = connections.indexOf(cache);
    if (i < 0)
        return;
    connections.remove(i);
    connectedPortIds.remove(i);
}

QDataStream& operator<<(QDataStream& stream, const CacheData& slot)
{
    stream << qint16(1) << qint32(slot.dataType()) << slot.isOwned();
    // A borrowed object is written as type and flag alone, without its content.
    if (slot.isOwned() && slot.data()) {
        if (slot.dataType() == DataRaster)
            stream << *static_cast<const Raster*>(slot.data());
        else if (slot.dataType() == DataGraphic)
            stream << *static_cast<const Graphic*>(slot.data());
    }
    return stream;
}

QDataStream& operator>>(QDataStream& stream, CacheData& slot)
{
    qint16 version = 0;
    qint32 type = 0;
    bool owned = false;
    stream >> version >> type >> owned;
    // A header that cannot be read leaves the slot and its old object untouched.
    if (stream.status() != QDataStream::Ok)
        return stream;
    // The slot's old object goes first, by the type it had.
    if (slot.m_owned)
        slot.destroy();
    slot.m_type = type;
    slot.m_owned = owned;
    if (owned && (type == DataRaster || type == DataGraphic)) {
        if (type == DataRaster) {
            auto* raster = new Raster();
            stream >> *raster;
            // The slot takes the raster even if reading it failed, so the partial object is freed
            // with the slot.
            slot.m_data = raster;
        } else {
            auto* graphic = new Graphic();
            stream >> *graphic;
            slot.m_data = graphic;
        }
    }
    return stream;
}

QDataStream& operator<<(QDataStream& stream, const StoredCacheData& record)
{
    stream << qint16(1) << record.m_type << qint32(record.m_selection.size());
    for (const CacheData* slot : record.m_selection)
        stream << *slot;
    return stream;
}

QDataStream& operator>>(QDataStream& stream, StoredCacheData& record)
{
    qint16 version = 0;
    qint32 type = 0;
    qint32 count = 0;
    stream >> version >> type >> count;
    if (stream.status() != QDataStream::Ok)
        return stream;
    if (count < 0) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    qDeleteAll(record.m_data);
    qDeleteAll(record.m_selection);
    record.m_data.clear();
    record.m_selection.clear();
    record.m_type = type;
    for (qint32 i = 0; i < count; ++i) {
        auto* slot = new CacheData();
        stream >> *slot;
        // Entries read before the failure are kept and published below: if the third of five
        // fails, the record ends up with two.
        if (stream.status() != QDataStream::Ok) {
            delete slot;
            break;
        }
        record.m_data.append(slot);
    }
    // The published entries are the ones written: each read entry is
    // published as it was read, kind included, even one that holds nothing
    // (handing over by copyToSelection would stop at the first such entry
    // and leave the rest without their kind).
    for (CacheData* slot : qAsConst(record.m_data)) {
        record.m_selection.append(new CacheData(slot->data(), slot->dataType(), slot->isOwned()));
        // Until this line both slots claim the object. Clearing the working flag leaves the
        // published slot as its one owner, the same state copyToSelection produces.
        slot->setOwned(false);
    }
    return stream;
}

QDataStream& operator<<(QDataStream& stream, const CachedParameter& parameter)
{
    return stream << qint16(1) << parameter.value;
}

QDataStream& operator>>(QDataStream& stream, CachedParameter& parameter)
{
    // A cache record comes from a project file: its value is read through
    // the stored-value reader, which builds only the types parameters hold.
    qint16 version = 0;
    stream >> version;
    QVariant value;
    if (stream.status() == QDataStream::Ok)
        readStoredVariant(stream, value);
    // The old value survives a failed read, while the state below is reset either way because it
    // is not part of the stored record.
    if (stream.status() == QDataStream::Ok)
        parameter.value = value;
    parameter.state = 0;
    return stream;
}

} // namespace krel
