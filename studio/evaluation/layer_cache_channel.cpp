/*
 * Keeps a rendered result behind an untyped pointer and carries it between records and streams,
 * with dataType telling whether the pointer is a Raster or a Graphic. The ownsData flag decides
 * who frees it: copying hands that duty to the newer record, and deleteData does the freeing for
 * the destructor, assignment, setData and the reader. The stream operators put the fields in one
 * fixed order behind a version number, so writer and reader have to change together. The list
 * operators build on the single-record ones.
 */
#include "studio/evaluation/layer_cache_channel.h"

#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameters/data_type.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"

namespace krel {

namespace {

// The order of the four values is part of the saved format and matches readChannelBounds.
void writeChannelBounds(QDataStream& stream, const bounds_d& b)
{
    stream << b.x1 << b.y1 << b.x2 << b.y2;
}

void readChannelBounds(QDataStream& stream, bounds_d& b)
{
    stream >> b.x1 >> b.y1 >> b.x2 >> b.y2;
}

} // namespace

LayerCacheChannel::LayerCacheChannel(SceneNodeCache* cache, unsigned int bits) : renderCache(cache), channelBits(bits)
{
}

LayerCacheChannel::LayerCacheChannel(const LayerCacheChannel& other)
    : thumbnail(other.thumbnail),
      dirtyRect(other.dirtyRect),
      lastDirtyRect(other.lastDirtyRect),
      familyBounds(other.familyBounds),
      familyLayoutBounds(other.familyLayoutBounds),
      renderCache(other.renderCache),
      renderNodeId(other.renderNodeId),
      channelBits(other.channelBits),
      dataType(other.dataType),
      data(other.data),
      ownsData(other.ownsData),
      thumbnailStale(false)
{
    // The source keeps its pointer as a borrower, so at most one of the two records frees the
    // data. The flag is mutable, which lets a const source give it up.
    other.ownsData = false;
}

LayerCacheChannel& LayerCacheChannel::operator=(const LayerCacheChannel& other)
{
    // Without this test a self-assignment would free the data and then keep pointing at it.
    if (this == &other)
        return *this;
    deleteData();
    thumbnail = other.thumbnail;
    dirtyRect = other.dirtyRect;
    lastDirtyRect = other.lastDirtyRect;
    familyBounds = other.familyBounds;
    familyLayoutBounds = other.familyLayoutBounds;
    renderCache = other.renderCache;
    renderNodeId = other.renderNodeId;
    channelBits = other.channelBits;
    dataType = other.dataType;
    data = other.data;
    ownsData = other.ownsData;
    thumbnailStale = false;
    other.ownsData = false;
    return *this;
}

LayerCacheChannel::~LayerCacheChannel()
{
    deleteData();
}

void LayerCacheChannel::deleteData()
{
    // Deleting through a void pointer would run no destructor, so the data type picks the class.
    // Borrowed data is left to its owner.
    if (ownsData && data) {
        if (dataType == DataRaster)
            delete static_cast<Raster*>(data);
        else if (dataType == DataGraphic)
            delete static_cast<Graphic*>(data);
    }
    // The pointer itself is not cleared; each caller but the destructor stores a new one straight
    // after.
    ownsData = false;
}

void LayerCacheChannel::setData(int type, void* d, bool owns)
{
    // Storing the same pointer with the same type again must not free it; then just the ownership
    // flag changes.
    if (d != data || type != dataType)
        deleteData();
    dataType = type;
    data = d;
    ownsData = owns;
    thumbnailStale = true;
}

unsigned int LayerCacheChannel::memoryUsage() const
{
    unsigned int usage = sizeof(LayerCacheChannel);
    // Borrowed data is not counted here, as this record does not hold that memory.
    if (ownsData && data) {
        if (dataType == DataRaster)
            usage += static_cast<const Raster*>(data)->memoryUsage();
        else if (dataType == DataGraphic)
            usage += static_cast<const Graphic*>(data)->memoryUsage();
    }
    return usage + unsigned(thumbnail.sizeInBytes());
}

QDataStream& operator<<(QDataStream& stream, const LayerCacheChannel& channel)
{
    stream << qint16(2) << qint32(channel.dataType) << channel.thumbnail;
    writeChannelBounds(stream, channel.dirtyRect);
    writeChannelBounds(stream, channel.lastDirtyRect);
    writeChannelBounds(stream, channel.familyBounds);
    writeChannelBounds(stream, channel.familyLayoutBounds);
    // A pointer means nothing in a saved file, so the cache is written as its node id, or as a
    // null id when there is none.
    stream << (channel.renderCache ? channel.renderCache->nodeUniqueId() : QUuid());
    stream << qint32(channel.channelBits);
    if (channel.dataType == DataGraphic) {
        // An empty channel writes a graphic with the null id: a default
        // graphic draws a fresh id, so a project saved twice would differ.
        if (channel.data)
            stream << *static_cast<const Graphic*>(channel.data);
        else
            stream << Graphic(GraphicId());
    } else if (channel.dataType == DataRaster) {
        if (channel.data)
            stream << *static_cast<const Raster*>(channel.data);
        else
            stream << Raster();
    }
    return stream;
}

QDataStream& operator>>(QDataStream& stream, LayerCacheChannel& channel)
{
    qint16 version = 0;
    qint32 type = 0;
    stream >> version >> type >> channel.thumbnail;
    readChannelBounds(stream, channel.dirtyRect);
    readChannelBounds(stream, channel.lastDirtyRect);
    readChannelBounds(stream, channel.familyBounds);
    if (version >= 2)
        readChannelBounds(stream, channel.familyLayoutBounds);
    else
        channel.familyLayoutBounds = channel.familyBounds;
    qint32 bits = 0;
    stream >> channel.renderNodeId >> bits;
    channel.channelBits = quint32(bits);
    // The old data goes before dataType is overwritten, because deleteData picks the class to
    // delete by the old type. Ownership can be set while the pointer is null, since deleteData
    // tests both; a stream that has already failed leaves the record in that empty state.
    channel.deleteData();
    channel.data = nullptr;
    channel.dataType = type;
    channel.ownsData = true;
    channel.renderCache = nullptr;
    if (stream.status() != QDataStream::Ok)
        return stream;
    if (type == DataGraphic) {
        auto* graphic = new Graphic();
        stream >> *graphic;
        channel.data = graphic;
    } else if (type == DataRaster) {
        auto* raster = new Raster();
        stream >> *raster;
        channel.data = raster;
    }
    // A preview is made when a panel first shows the row, so a record
    // written before then holds none; the data it came with makes one when
    // asked, else the row stays blank until the layer changes.
    channel.thumbnailStale = channel.thumbnail.isNull() && channel.data;
    return stream;
}

QDataStream& operator<<(QDataStream& stream, const QVector<LayerCacheChannel*>& channels)
{
    stream << quint32(channels.size());
    for (const LayerCacheChannel* c : channels)
        stream << *c;
    return stream;
}

QDataStream& operator>>(QDataStream& stream, QVector<LayerCacheChannel*>& channels)
{
    // The list owns its records, so the old ones are deleted before new ones are read.
    qDeleteAll(channels);
    channels.clear();
    quint32 count = 0;
    stream >> count;
    // Every record takes bytes of the stream, so a false count ends at the
    // first failed read rather than at the count.
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        auto* channel = new LayerCacheChannel();
        stream >> *channel;
        // A half-read record is not in the list yet, so the cleanup below would miss it.
        if (stream.status() != QDataStream::Ok) {
            delete channel;
            break;
        }
        channels.append(channel);
    }
    // The list is all or nothing: if the third of three records fails, the two good ones are
    // deleted as well.
    if (stream.status() != QDataStream::Ok) {
        qDeleteAll(channels);
        channels.clear();
    }
    return stream;
}

} // namespace krel
