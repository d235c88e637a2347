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
#include <QHash>
#include <QDataStream>
#include <QUuid>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <utility>
#include <vector>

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
    // Every entry that shows `data` without owning it gets a fresh empty
    // object (rasters, graphics) or null; whether any did.
    bool releaseBorrowed(const void* data);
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

// A cache's parameter values by id, kept in one list in id order: a layer's
// cache holds some thirty, and a hash table took a heap node for each of
// them in every cache. The members that QHash has work as QHash's do;
// inserting or erasing moves the entries behind, so an iterator is used
// only until the next insert.
class CachedParameterTable
{
    using Entry = std::pair<unsigned int, CachedParameter>;
    using Entries = std::vector<Entry>;

    template <class Base, class Value>
    class Iterator
    {
    public:
        Iterator() = default;
        explicit Iterator(Base at) : m_at(at) {}
        unsigned int key() const { return m_at->first; }
        Value& value() const { return m_at->second; }
        Value& operator*() const { return m_at->second; }
        Value* operator->() const { return &m_at->second; }
        Iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator==(const Iterator& o) const { return m_at == o.m_at; }
        bool operator!=(const Iterator& o) const { return m_at != o.m_at; }
        Base base() const { return m_at; }

    private:
        Base m_at {};
    };

public:
    using iterator = Iterator<Entries::iterator, CachedParameter>;
    using const_iterator = Iterator<Entries::const_iterator, const CachedParameter>;

    iterator begin() { return iterator(m_entries.begin()); }
    iterator end() { return iterator(m_entries.end()); }
    const_iterator begin() const { return const_iterator(m_entries.cbegin()); }
    const_iterator end() const { return const_iterator(m_entries.cend()); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }

    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    bool contains(unsigned int id) const { return find(id) != end(); }
    iterator find(unsigned int id)
    {
        const auto at = lowerBound(m_entries.begin(), m_entries.end(), id);
        return iterator(at != m_entries.end() && at->first == id ? at : m_entries.end());
    }
    const_iterator find(unsigned int id) const
    {
        const auto at = lowerBound(m_entries.cbegin(), m_entries.cend(), id);
        return const_iterator(at != m_entries.cend() && at->first == id ? at : m_entries.cend());
    }
    const_iterator constFind(unsigned int id) const { return find(id); }
    // The value of `id`, or a default one.
    CachedParameter value(unsigned int id) const
    {
        const const_iterator at = find(id);
        return at == end() ? CachedParameter() : *at;
    }
    // Replaces the value of an id already there.
    iterator insert(unsigned int id, const CachedParameter& value)
    {
        auto at = lowerBound(m_entries.begin(), m_entries.end(), id);
        if (at != m_entries.end() && at->first == id)
            at->second = value;
        else
            at = m_entries.insert(at, Entry(id, value));
        return iterator(at);
    }
    void clear() { m_entries.clear(); }
    void reserve(int n) { m_entries.reserve(std::size_t(std::max(n, 0))); }
    QHash<unsigned int, CachedParameter> toHash() const
    {
        QHash<unsigned int, CachedParameter> out;
        out.reserve(size());
        for (const Entry& e : m_entries)
            out.insert(e.first, e.second);
        return out;
    }

private:
    template <class It>
    static It lowerBound(It first, It last, unsigned int id)
    {
        return std::lower_bound(first, last, id, [](const Entry& e, unsigned int key) { return e.first < key; });
    }

    Entries m_entries;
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
