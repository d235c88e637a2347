#pragma once
// The small records a node cache keeps per port and per parameter: data
// slots with their ownership, the working and published data of a port, a
// cached parameter value and the cache's copy of a port's description.
//
// Ownership: a slot owns at most its one object; only rasters (type 1) and
// graphics (type 2) are ever deleted through a slot. Copying a slot copies
// the flag as it is, so at most one copy may keep it set.
//
// Threading: plain values; the owning cache decides who touches them.

#include "studio/parameters/data_type.h"

#include <QByteArray>
#include <QDataStream>
#include <QUuid>
#include <QVariant>
#include <QVector>

namespace krel {

class NodeCache;
class Parameter;
class Port;

class CacheData
{
public:
    CacheData() = default;
    CacheData(void* data, int type, bool owned) : m_data(data), m_type(type), m_owned(owned) {}
    CacheData(const CacheData&) = default;
    CacheData& operator=(const CacheData&) = default;
    ~CacheData();

    // Deletes the owned object (rasters and graphics only), then forgets it.
    void destroy();
    // A different pointer replaces the object (the old owned one deleted by
    // the old type); the owned flag is always taken.
    void replace(int type, void* data, bool owned);
    // Deletes the owned object, then takes all three fields.
    void assign(int type, void* data, bool owned);

    void* data() const { return m_data; }
    int dataType() const { return m_type; }
    bool isOwned() const { return m_owned; }
    void setOwned(bool owned) { m_owned = owned; }

private:
    friend QDataStream& operator>>(QDataStream& stream, CacheData& slot);
    void* m_data = nullptr;
    qint32 m_type = 0;
    bool m_owned = false;
};

class StoredCacheData
{
public:
    StoredCacheData() = default;
    StoredCacheData(void* data, int type, bool owned);
    ~StoredCacheData();
    StoredCacheData(const StoredCacheData&) = delete;
    StoredCacheData& operator=(const StoredCacheData&) = delete;

    CacheData* data(unsigned int index) const;
    CacheData* selectionData(unsigned int index) const;
    int dataType() const { return m_type; }
    void setDataType(int type) { m_type = type; }
    int dataCount() const { return m_data.size(); }
    int selectionCount() const { return m_selection.size(); }

    // Stores an object in the working entry at index, growing the list with
    // empty entries of their own.
    void replaceData(void* data, bool owned, unsigned int index);
    // Publishes the working entries; owned objects move to the published
    // list.
    void copyToSelection();
    // Both lists get fresh empty objects (rasters, graphics) or nulls.
    void eraseData();
    // Only the working entries are reset; published objects stay until the
    // next publication replaces them.
    void eraseWorkingData();
    unsigned int memoryUsage() const;

private:
    friend QDataStream& operator<<(QDataStream& stream, const StoredCacheData& record);
    friend QDataStream& operator>>(QDataStream& stream, StoredCacheData& record);
    QVector<CacheData*> m_data;
    QVector<CacheData*> m_selection;
    qint32 m_type = 0;
};

struct CachedParameter
{
    QVariant value;
    qint32 state = 0;
};

class PortCache
{
public:
    explicit PortCache(const Port* port);

    // The caches at the other end of the port's links, in link order, with
    // the id of the port at that end (kept beside them so evaluation never
    // reads the model's links).
    QVector<NodeCache*> connections;
    QVector<unsigned int> connectedPortIds;
    QByteArray customType;
    QUuid uniqueId;
    quint32 id = 0;
    qint32 dataType = 0;
    qint32 direction = 0;
    bool parameterPort = false;
    // Copied too so that evaluation reads no port: its attributes and, for
    // a parameter port, the parameter whose value processing applies.
    qint32 attributes = 0;
    const Parameter* parameter = nullptr;

    void addConnection(NodeCache* cache, unsigned int portId);
    // Removes the first link to the cache.
    void removeConnection(NodeCache* cache);
    bool isInput() const { return direction == 0; }
};

QDataStream& operator<<(QDataStream& stream, const CacheData& slot);
// Reads into the slot; an owned raster or graphic payload becomes a new
// object the slot owns.
QDataStream& operator>>(QDataStream& stream, CacheData& slot);
// Writes the published list.
QDataStream& operator<<(QDataStream& stream, const StoredCacheData& record);
// Replaces both lists with what was read; entries are read one by one as
// long as the stream delivers them, never allocated from the stored count.
// A negative count is corrupt data.
QDataStream& operator>>(QDataStream& stream, StoredCacheData& record);
QDataStream& operator<<(QDataStream& stream, const CachedParameter& parameter);
QDataStream& operator>>(QDataStream& stream, CachedParameter& parameter);

} // namespace krel
