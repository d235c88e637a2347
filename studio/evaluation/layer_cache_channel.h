#pragma once
// What a layer keeps for one of its render nodes: the node's cache, the
// scene channels it serves, the rendered result (a raster or a graphic, owned
// or borrowed from the render cache), a small preview of it, and the
// channel's dirty and family rectangles.

#include "kernel/geometry/primitives.h"

#include <QDataStream>
#include <QImage>
#include <QUuid>
#include <QVector>

namespace krel {

class SceneNodeCache;

class LayerCacheChannel
{
public:
    LayerCacheChannel() = default;
    LayerCacheChannel(SceneNodeCache* renderCache, unsigned int channelBits);
    // A copy takes over the source's data and its ownership; the copy's
    // preview counts as fresh.
    LayerCacheChannel(const LayerCacheChannel& other);
    LayerCacheChannel& operator=(const LayerCacheChannel& other);
    ~LayerCacheChannel();

    // Frees owned data (as a raster or a graphic by the data type).
    void deleteData();
    // Stores data, freeing what the record owned before.
    void setData(int type, void* data, bool owns);
    unsigned int memoryUsage() const;

    QImage thumbnail;
    bounds_d dirtyRect;
    bounds_d lastDirtyRect;
    bounds_d familyBounds;
    bounds_d familyLayoutBounds;
    SceneNodeCache* renderCache = nullptr;
    QUuid renderNodeId;
    unsigned int channelBits = 0;
    qint32 dataType = 0;
    void* data = nullptr;
    mutable bool ownsData = false;
    bool thumbnailStale = false;
};

// Version 2: type, thumbnail, four bounds, render node id, bits, data. The
// reader takes version-1 records, which lack the layout bounds.
QDataStream& operator<<(QDataStream& stream, const LayerCacheChannel& channel);
QDataStream& operator>>(QDataStream& stream, LayerCacheChannel& channel);

// A quint32 count and the records. A reader that meets a stream error
// leaves the list empty.
QDataStream& operator<<(QDataStream& stream, const QVector<LayerCacheChannel*>& channels);
QDataStream& operator>>(QDataStream& stream, QVector<LayerCacheChannel*>& channels);

} // namespace krel
