// The raster record: version, the pixels as an embedded image (PNG through
// Qt's image stream form), then the geometry and settings.
//
// Reading trusts the decoded image, never the recorded sizes: the raster
// takes its width, height, format and scan width from the image, and a
// record that is cut short or whose image is missing where the sizes say
// there are pixels leaves a null raster and a failed stream.

#include "kernel/raster/raster_record.h"

#include "kernel/geometry/packed_writes.h"
#include "kernel/geometry/record_buffer.h"
#include "kernel/geometry/shared_work_task.h"
#include "kernel/raster/raster.h"
#include "kernel/raster/strips.h"

#include <QBuffer>
#include <QCache>
#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>
#include <QImageReader>
#include <QImageWriter>
#include <QPair>
#include <QRunnable>
#include <QSet>
#include <QThreadPool>
#include <QVector>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace krel {

namespace {

constexpr qint16 RecordVersion = 3;

// Deflate cannot shrink data by more than about 1032:1, so an image that
// declares more pixel bytes than that ratio allows for the bytes left in
// the stream is corrupt; refusing it keeps a tiny hostile record from
// making the decoder allocate gigabytes.
constexpr quint64 MaxInflateRatio = 1100;
constexpr quint64 InflateSlack = 64 * 1024;

// A document repeats the same small rasters many times over (every
// material carries its pattern's pixels, shown or not), so the PNG form of
// small images is kept both ways: written records reuse the bytes encoded
// for the same pixels, and read records reuse the image decoded from the
// same bytes.
constexpr int MaxCachedImageBytes = 1024 * 1024;
constexpr int CacheBudget = 16 * 1024 * 1024;

// Large images cost the most to encode (about a second for 36 MB of pixels)
// and are the ones a save writes again unchanged, or a document repeats on
// many layers. Keeping their pixels as keys would double the memory they
// take, so they are known by a digest of what their PNG form depends on
// (format, size, visible row bytes), and only the PNG bytes are kept: for a
// typical picture a tenth of its pixels or less. A raster holds no record of
// its changes (its pixels can be written in place through pixelData()), so
// the digest is taken afresh on every write; it costs a few per cent of the
// encode.
constexpr int LargeEncodedBudget = 128 * 1024 * 1024;
// Decoded large images are kept with the PNG bytes they came from (the key,
// compared in full), so that a document opening the same picture on many
// layers decodes it once; the budget keeps one picture of a few thousand
// pixels square, and nothing larger.
constexpr int LargeDecodedBudget = 64 * 1024 * 1024;

struct ImageCaches
{
    std::mutex mutex;
    // Pixels (with format and size) -> PNG bytes.
    QCache<QByteArray, QByteArray> encoded {CacheBudget};
    // PNG bytes -> the image they decode to.
    QCache<QByteArray, QImage> decoded {CacheBudget};
    // Digest of the pixels (digestKey) -> PNG bytes, for large images.
    QCache<QByteArray, QByteArray> largeEncoded {LargeEncodedBudget};
    // PNG bytes -> the image they decode to, for large PNGs.
    QCache<QByteArray, QImage> largeDecoded {LargeDecodedBudget};
};

ImageCaches& imageCaches()
{
    static ImageCaches caches;
    return caches;
}

qint64 visibleRowBytes(const QImage& image)
{
    return (qint64(image.width()) * image.depth() + 7) / 8;
}

// What the PNG form of an image depends on: its format, size and the
// visible bytes of each row (not the padding after them). Empty for an
// image too large to keep this way.
QByteArray pixelKey(const QImage& image)
{
    const qint64 rowBytes = visibleRowBytes(image);
    const qint64 bytes = rowBytes * image.height();
    if (rowBytes <= 0 || bytes > MaxCachedImageBytes)
        return QByteArray();
    const qint32 header[3] = {qint32(image.format()), image.width(), image.height()};
    QByteArray key;
    key.resize(int(sizeof(header) + bytes));
    char* out = key.data();
    std::memcpy(out, header, sizeof(header));
    out += sizeof(header);
    for (int y = 0; y < image.height(); ++y, out += rowBytes)
        std::memcpy(out, image.constScanLine(y), std::size_t(rowBytes));
    return key;
}

// Rows per piece of a digest: the pieces are hashed on worker threads, and
// the cut is fixed so that the digest of the same pixels never depends on
// the machine.
constexpr int DigestRows = 256;

// The format, size and a SHA-256 digest of the visible row bytes of an
// image: the digest of each piece of DigestRows rows, then the digest of
// those. SHA-256 rather than a faster digest with known collisions: a
// document made to hold two images of one digest must not save one image
// in place of the other.
QByteArray digestKey(const QImage& image)
{
    const qint64 rowBytes = visibleRowBytes(image);
    const int height = image.height();
    const std::size_t pieces = std::size_t((height + DigestRows - 1) / DigestRows);
    std::vector<QByteArray> digests(pieces);
    detail::runStrips(pieces, [&](std::size_t piece) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const int last = std::min(height, int(piece + 1) * DigestRows);
        for (int y = int(piece) * DigestRows; y < last; ++y)
            hash.addData(reinterpret_cast<const char*>(image.constScanLine(y)), int(rowBytes));
        digests[piece] = hash.result();
    });
    QCryptographicHash whole(QCryptographicHash::Sha256);
    for (const QByteArray& d : digests)
        whole.addData(d);
    const qint32 header[3] = {qint32(image.format()), image.width(), image.height()};
    QByteArray key(reinterpret_cast<const char*>(header), int(sizeof(header)));
    key += whole.result();
    return key;
}

// Whether `key` (a pixelKey) is the key of `image`, compared in place.
bool isKeyOf(const QByteArray& key, const QImage& image)
{
    const qint64 rowBytes = (qint64(image.width()) * image.depth() + 7) / 8;
    const qint32 header[3] = {qint32(image.format()), image.width(), image.height()};
    if (key.size() != qint64(sizeof(header)) + rowBytes * image.height()
        || std::memcmp(key.constData(), header, sizeof(header)) != 0)
        return false;
    const char* at = key.constData() + sizeof(header);
    for (int y = 0; y < image.height(); ++y, at += rowBytes) {
        if (std::memcmp(at, image.constScanLine(y), std::size_t(rowBytes)) != 0)
            return false;
    }
    return true;
}

// The PNG bytes Qt's image stream writes for an image (the writer's
// default level); empty when the writer fails.
QByteArray encodePng(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return QByteArray();
    buffer.close();
    return png;
}

// Whether the records of an image keep its PNG bytes by a digest of its
// pixels (more visible bytes than are kept whole as a key).
// Large images met by record writes and reads since start.
std::atomic<quint64> largeImagesMet {0};

bool isLargeImage(const QImage& image)
{
    const qint64 rowBytes = visibleRowBytes(image);
    return rowBytes > 0 && rowBytes * image.height() > MaxCachedImageBytes;
}

// Keeps the PNG bytes of a large image by its digest; answers what they
// cost the cache (0 when they were too large to keep).
qint64 keepLargePng(const QByteArray& key, const QByteArray& png)
{
    ImageCaches& caches = imageCaches();
    const qint64 cost = qint64(key.size()) + png.size();
    std::unique_lock<std::mutex> lock(caches.mutex);
    if (cost > caches.largeEncoded.maxCost())
        return 0;
    caches.largeEncoded.insert(key, new QByteArray(png), int(cost));
    return cost;
}

// A device that takes every write and keeps nothing, and fills in lengths
// by doing nothing, so that record bodies go straight into it instead of
// being gathered in buffers of their own.
class DroppedWrites : public QIODevice, public LengthPatching
{
public:
    DroppedWrites() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    bool canPatchLengths() const override { return true; }
    bool patchLength(qint64 at, quint32) override { return at >= 0 && at + 4 <= m_size; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        m_size = std::max(m_size, pos() + size);
        return size;
    }

private:
    qint64 m_size = 0;
};

// A large image a pass hands to a helper, with a copy of its pixels: the
// raster it came from may be gone before the encode is.
struct AheadEncode
{
    QByteArray key;
    QImage pixels;
};

// One pass of writeWithRecordImagesAhead on the thread that runs it: the
// images met in it are encoded on pool threads or, while as many encodes as
// there are helpers are handed out, on this thread from the raster's own
// pixels.
struct AheadRun
{
    // The device of the pass: records written elsewhere (into buffers a
    // node keeps, say) are written as always.
    QIODevice* device = nullptr;
    int helpers = 0;
    // Digests met in this pass, kept or handed to an encode (this thread).
    QSet<QByteArray> seen;

    std::mutex mutex;
    std::condition_variable finished;
    // Encodes handed out that no helper has taken up yet. A helper takes
    // one when its pool thread starts it; what is left when the pass ends
    // this thread encodes itself, since the pool may be busy with other
    // work (renders) long after the pass, and a helper that starts then
    // finds nothing to do.
    std::deque<AheadEncode> waiting;
    // Encodes handed out and not done: those waiting and those a helper is
    // at work on.
    int handed = 0;
    // What the PNG bytes kept or found in this pass cost the cache: once
    // it holds the cache's whole budget, more would push out bytes the
    // write is yet to take, and the rest is left to the write.
    qint64 kept = 0;
    qint64 budget = 0;
};

thread_local std::shared_ptr<AheadRun> aheadRun;

// A quick 64-bit sum of byte runs, at memory speed: no digest (nothing
// keeps two inputs made to sum alike apart), only a check that bytes at one
// place did not change, or a pick among candidates then compared in full.
class QuickSum
{
public:
    void add(const uchar* data, std::size_t n)
    {
        std::size_t i = 0;
        for (; i + 32 <= n; i += 32) {
            for (int l = 0; l < 4; ++l) {
                quint64 word;
                std::memcpy(&word, data + i + 8 * std::size_t(l), 8);
                m_lanes[l] = (m_lanes[l] ^ word) * K;
                m_lanes[l] ^= m_lanes[l] >> 29;
            }
        }
        quint64 tail = quint64(n);
        for (; i < n; ++i)
            tail = (tail << 8) ^ data[i] ^ (tail >> 56);
        m_lanes[0] = (m_lanes[0] ^ tail) * K;
        m_lanes[0] ^= m_lanes[0] >> 29;
    }
    quint64 value() const { return (m_lanes[0] ^ (m_lanes[1] * 3) ^ (m_lanes[2] * 5) ^ (m_lanes[3] * 7)) * K; }

private:
    static constexpr quint64 K = 0x9E3779B97F4A7C15ull;
    quint64 m_lanes[4] = {K, K ^ 1, K ^ 2, K ^ 3};
};

// The quick sum of an image's visible row bytes.
quint64 quickSum(const QImage& image)
{
    QuickSum sum;
    const std::size_t rowBytes = std::size_t(visibleRowBytes(image));
    for (int y = 0; y < image.height(); ++y)
        sum.add(image.constScanLine(y), rowBytes);
    return sum.value();
}

// Where the pixels of a large image lie, what of them its digest depends
// on, and their quick sum.
struct ImageIdentity
{
    const uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    int width = 0;
    int height = 0;
    QImage::Format format = QImage::Format_Invalid;
    quint64 sum = 0;

    explicit ImageIdentity(const QImage& image)
        : bits(image.constBits()), bytesPerLine(image.bytesPerLine()), width(image.width()),
          height(image.height()), format(image.format()), sum(quickSum(image))
    {
    }
    bool operator==(const ImageIdentity& o) const
    {
        return bits == o.bits && bytesPerLine == o.bytesPerLine && width == o.width && height == o.height
               && format == o.format && sum == o.sum;
    }
};

// The digests of the large images a pass met, in the order it met them.
// The write after the pass meets the same images in the same order, at the
// same places (the caller runs both at once): the n-th large image of the
// write takes the n-th digest of the pass when its pixels lie where the
// pass's did and sum alike, so that an unchanged raster is not hashed
// twice. The sum guards against pixels changed in between by something
// other than the document's content (another thread's work, a temporary
// raster made anew where the pass's was), which nobody can make to sum
// alike on purpose. At the first image that differs the two orders part,
// and every digest from there on is taken afresh.
struct MetDigests
{
    std::vector<std::pair<ImageIdentity, QByteArray>> met;
    std::size_t next = 0;
    bool parted = false;
};

thread_local MetDigests* digestsMet = nullptr;
thread_local MetDigests* digestsToReuse = nullptr;

// digestKey, noted in a pass and reused in the write after it.
QByteArray largeImageKey(const QImage& image)
{
    if (MetDigests* reuse = digestsToReuse; reuse && !reuse->parted) {
        if (reuse->next < reuse->met.size() && reuse->met[reuse->next].first == ImageIdentity(image))
            return reuse->met[reuse->next++].second;
        reuse->parted = true;
    }
    if (MetDigests* met = digestsMet) {
        ImageIdentity identity(image);
        QByteArray key = digestKey(image);
        met->met.emplace_back(identity, key);
        return key;
    }
    return digestKey(image);
}

// What passes ahead of writes did since start (recordWriteAheadFigures).
std::atomic<quint64> encodesHanded {0};
std::atomic<quint64> encodesHelped {0};

// Encodes an image handed out, keeps its PNG bytes and counts it done; with
// the run's lock held, which it lets go of while it encodes.
void encodeHanded(AheadRun& run, std::unique_lock<std::mutex>& lock, AheadEncode work)
{
    lock.unlock();
    const QByteArray png = encodePng(work.pixels);
    work.pixels = QImage();
    const qint64 cost = png.isEmpty() ? 0 : keepLargePng(work.key, png);
    lock.lock();
    run.kept += cost;
    --run.handed;
    run.finished.notify_all();
}

// A helper of a pass ahead, on a pool thread: it takes the oldest encode
// nobody has taken, if any is left.
void helpWriteAhead(std::shared_ptr<AheadRun>& shared)
{
    AheadRun& run = *shared;
    std::unique_lock<std::mutex> lock(run.mutex);
    if (run.waiting.empty())
        return;
    AheadEncode work = std::move(run.waiting.front());
    run.waiting.pop_front();
    encodesHelped.fetch_add(1, std::memory_order_relaxed);
    encodeHanded(run, lock, std::move(work));
}

// A large image met in a pass whose PNG bytes are not kept: encoded now on
// a helper or this thread, unless the pass has kept all the cache holds.
void encodeAhead(const std::shared_ptr<AheadRun>& run, const QByteArray& key, const QImage& image)
{
    if (run->seen.contains(key))
        return;
    run->seen.insert(key);
    bool helper = false;
    {
        std::lock_guard<std::mutex> lock(run->mutex);
        if (run->kept >= run->budget)
            return;
        helper = run->handed < run->helpers;
    }
    if (helper) {
        AheadEncode work {key, image.copy()};
        if (!work.pixels.isNull()) {
            {
                std::lock_guard<std::mutex> lock(run->mutex);
                run->waiting.push_back(std::move(work));
                ++run->handed;
            }
            encodesHanded.fetch_add(1, std::memory_order_relaxed);
            QThreadPool::globalInstance()->start(new SharedWorkTask<AheadRun>(run, helpWriteAhead));
            return;
        }
    }
    const QByteArray png = encodePng(image);
    const qint64 cost = png.isEmpty() ? 0 : keepLargePng(key, png);
    std::lock_guard<std::mutex> lock(run->mutex);
    run->kept += cost;
}

// Counts bytes the pass found kept from before toward its budget.
void countFoundAhead(AheadRun& run, const QByteArray& key, qint64 cost)
{
    if (run.seen.contains(key))
        return;
    run.seen.insert(key);
    std::lock_guard<std::mutex> lock(run.mutex);
    run.kept += cost;
}

// The last few images written on this thread with their PNG bytes: the
// records of one save repeat a few small images over and over, and
// comparing the pixels with those costs less than making a key and looking
// it up in the shared cache.
struct RecentImage
{
    QByteArray key;
    QByteArray png;
};
constexpr std::size_t RecentImages = 4;
// Kept only for images this small: every thread that writes keeps its own.
constexpr int RecentImageBytes = 64 * 1024;

// The image as QDataStream writes it (a marker, then the PNG bytes at the
// writer's default level).
void writeKeptRecordImage(QDataStream& s, const QImage& image)
{
    thread_local std::array<RecentImage, RecentImages> recent;
    thread_local std::size_t nextRecent = 0;
    // Streams before Qt 3.1's format write images without the marker.
    const bool keepable = !image.isNull() && s.version() >= QDataStream::Qt_3_1;
    // A pass ahead of a write only meets large images; what it writes is
    // dropped, so the rest are not even encoded.
    const std::shared_ptr<AheadRun> ahead = aheadRun && s.device() == aheadRun->device ? aheadRun : nullptr;
    if (ahead && !(keepable && isLargeImage(image))) {
        s << qint32(image.isNull() ? 0 : 1);
        return;
    }
    if (keepable) {
        for (const RecentImage& r : recent) {
            if (!r.key.isEmpty() && isKeyOf(r.key, image)) {
                s << qint32(1);
                s.writeRawData(r.png.constData(), r.png.size());
                return;
            }
        }
    }
    QByteArray key = keepable ? pixelKey(image) : QByteArray();
    const bool large = keepable && key.isEmpty() && visibleRowBytes(image) > 0;
    if (large) {
        largeImagesMet.fetch_add(1, std::memory_order_relaxed);
        key = largeImageKey(image);
    }
    if (key.isEmpty()) {
        s << image;
        return;
    }
    ImageCaches& caches = imageCaches();
    QCache<QByteArray, QByteArray>& cache = large ? caches.largeEncoded : caches.encoded;
    QByteArray png;
    {
        std::unique_lock<std::mutex> lock(caches.mutex);
        if (const QByteArray* known = cache.object(key))
            png = *known;
    }
    if (ahead) {
        if (png.isEmpty())
            encodeAhead(ahead, key, image);
        else
            countFoundAhead(*ahead, key, qint64(key.size()) + png.size());
        s << qint32(1);
        return;
    }
    if (png.isEmpty()) {
        png = encodePng(image);
        if (png.isEmpty()) {
            s << image;
            return;
        }
        const qint64 cost = qint64(key.size()) + png.size();
        std::unique_lock<std::mutex> lock(caches.mutex);
        if (cost <= cache.maxCost())
            cache.insert(key, new QByteArray(png), int(cost));
    }
    if (!large && key.size() <= RecentImageBytes) {
        recent[nextRecent] = {key, png};
        nextRecent = (nextRecent + 1) % RecentImages;
    }
    s << qint32(1);
    s.writeRawData(png.constData(), png.size());
}

// Colour spaces take the same turn on reading: most rasters of a document
// share one, and Qt parses a profile into a space of its own on every read.
// Spaces read from the same profile bytes share one space's data (which
// also keeps the profile, so writing them again is a copy). A few are kept.
constexpr int KeptColorSpaces = 8;

struct ColorSpaceCache
{
    std::mutex mutex;
    QVector<QPair<QByteArray, QColorSpace>> kept;
};

// As QDataStream reads a colour space: an ICC profile as a byte array.
void readColorSpace(QDataStream& s, QColorSpace& space)
{
    QByteArray profile;
    s >> profile;
    static ColorSpaceCache cache;
    {
        std::unique_lock<std::mutex> lock(cache.mutex);
        for (const auto& entry : qAsConst(cache.kept)) {
            if (entry.first == profile) {
                space = entry.second;
                return;
            }
        }
    }
    space = QColorSpace::fromIccProfile(profile);
    std::unique_lock<std::mutex> lock(cache.mutex);
    if (cache.kept.size() >= KeptColorSpaces)
        cache.kept.removeFirst();
    cache.kept.append(qMakePair(profile, space));
}

// Writing takes the same turn the other way: Qt builds a named space's
// profile anew on every write, and a document writes the same space once
// per raster. A space is known again by the data it shares with its copies
// (a copy kept here holds that data, so any change made to a raster's space
// first gives the raster data of its own, and the kept bytes can never go
// stale); a few are kept per thread.
static_assert(sizeof(QColorSpace) == sizeof(void*), "a colour space is one pointer to its shared data");

const void* sharedDataOf(const QColorSpace& space)
{
    const void* data = nullptr;
    std::memcpy(&data, static_cast<const void*>(&space), sizeof(data));
    return data;
}

struct KeptProfile
{
    QColorSpace space;
    QByteArray profile;
};

// As QDataStream writes a colour space: its ICC profile as a byte array.
void writeColorSpace(QDataStream& s, const QColorSpace& space)
{
    thread_local std::vector<KeptProfile> kept;
    const void* data = sharedDataOf(space);
    for (const KeptProfile& entry : kept) {
        if (sharedDataOf(entry.space) == data) {
            s << entry.profile;
            return;
        }
    }
    QByteArray profile = space.iccProfile();
    if (kept.size() >= std::size_t(KeptColorSpaces))
        kept.erase(kept.begin());
    kept.push_back({space, profile});
    s << profile;
}

quint32 bigEndian32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

const char PngSignature[] = "\x89PNG\r\n\x1a\n";

// The bytes of the PNG image that starts at the device's position, found by
// walking its chunks up to IEND without reading past it; empty when the
// data is no PNG or takes more than `maxBytes`.
QByteArray peekPng(QIODevice* device, qint64 maxBytes)
{
    const char* Signature = PngSignature;
    qint64 window = 4096;
    QByteArray seen = device->peek(window);
    // Makes `seen` hold at least n bytes; false when the device has fewer
    // or the image would take more than maxBytes.
    auto reach = [&](qint64 n) {
        while (seen.size() < n) {
            if (seen.size() < window || n > maxBytes)
                return false;
            window = std::max(window * 2, n);
            seen = device->peek(window);
        }
        return true;
    };
    if (!reach(8) || std::memcmp(seen.constData(), Signature, 8) != 0)
        return QByteArray();
    qint64 at = 8;
    // Each chunk: length, type, data, CRC.
    for (int chunks = 0; chunks < 4096; ++chunks) {
        if (!reach(at + 8))
            return QByteArray();
        const quint32 length = bigEndian32(seen.constData() + at);
        const bool last = std::memcmp(seen.constData() + at + 4, "IEND", 4) == 0;
        at += 12 + qint64(length);
        if (last) {
            if (!reach(at))
                return QByteArray();
            seen.truncate(int(at));
            return seen;
        }
    }
    return QByteArray();
}

// Whether the PNG that starts at the device's position declares an image
// whose decoded pixels fit the large decoded cache, read from its header.
bool fitsLargeDecoded(QIODevice* device)
{
    const QByteArray head = device->peek(25);
    if (head.size() < 25 || std::memcmp(head.constData(), PngSignature, 8) != 0
        || std::memcmp(head.constData() + 12, "IHDR", 4) != 0)
        return false;
    const quint64 w = bigEndian32(head.constData() + 16);
    const quint64 h = bigEndian32(head.constData() + 20);
    if (w > Raster::MaxDimension || h > Raster::MaxDimension)
        return false;
    // Eight-bit images decode to four bytes a pixel at most, sixteen-bit
    // ones to eight.
    const quint64 pixelBytes = quint8(head.at(24)) > 8 ? 8 : 4;
    return w * h * pixelBytes <= quint64(LargeDecodedBudget);
}

// The limits a record's image must keep before it is decoded, read from
// the PNG's header: no side over the raster's largest, and no more pixel
// bytes than deflate can make of the `left` bytes that remain of the
// stream (below zero: not known).
bool withinImageLimits(QImageReader& reader, qint64 left)
{
    const QSize size = reader.size();
    if (!size.isValid())
        return true;
    if (size.width() > int(Raster::MaxDimension) || size.height() > int(Raster::MaxDimension))
        return false;
    const QImage::Format format = reader.imageFormat();
    const int bits = format == QImage::Format_Invalid ? 8 : QImage::toPixelFormat(format).bitsPerPixel();
    const quint64 raw = quint64(size.width()) * quint64(size.height()) * quint64(std::max(1, bits / 8));
    return left < 0 || raw <= (quint64(left) + InflateSlack) * MaxInflateRatio;
}

// The visible pixel bytes the PNG a reader stands before decodes to, from
// its header; 0 when the header does not say.
qint64 declaredImageBytes(QImageReader& reader)
{
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    if (!size.isValid() || format == QImage::Format_Invalid)
        return 0;
    const qint64 bits = QImage::toPixelFormat(format).bitsPerPixel();
    return (qint64(size.width()) * bits + 7) / 8 * size.height();
}

// The quick sum of a byte run: it only picks the image a read may be,
// whose bytes are then compared in full.
quint64 quickBytesSum(const QByteArray& bytes)
{
    QuickSum sum;
    sum.add(reinterpret_cast<const uchar*>(bytes.constData()), std::size_t(bytes.size()));
    return sum.value();
}

// Reading ahead: a project's records are read one after another on one
// thread, and decoding the PNG of each large image takes a few hundred
// milliseconds. A scan over the file's own bytes finds the images those
// records carry (a record's version, the marker of an image, a PNG) in the
// order the read meets them, and helpers decode them meanwhile. The read
// takes a decoded image only for PNG bytes equal to those it reads itself,
// after checking its own limits on them as always; whatever the scan did
// not find, or found otherwise, the read decodes itself.
struct AheadImage
{
    enum State { Waiting, Decoding, Decoded, Refused };
    QByteArray png;
    quint64 sum = 0;
    // Where the PNG starts in the file, for the inflate limit.
    qint64 offset = 0;
    // What it holds while it waits: its PNG and its pixels once decoded.
    qint64 cost = 0;
    State state = Waiting;
    QImage image;
};

// Images waiting for the read, decoded or not: no more than one for each
// thread that decodes (the helpers and the read), and within this many
// bytes unless there is only one.
constexpr qint64 ReadAheadBudget = 256 * 1024 * 1024;
// The step of the scan, and what a record's image starts with: a version
// (qint16), the marker of an image (qint32 1) and the PNG signature.
constexpr qint64 ScanStep = 1024 * 1024;
constexpr int HeadBytes = 14;

struct ReadAhead
{
    int helpers = 0;
    std::atomic<bool> stop {false};

    std::mutex mutex;
    std::condition_variable changed;
    // In the file's order, from the first the read has not passed.
    std::deque<std::shared_ptr<AheadImage>> images;
    // Length and sum of every PNG the scan took or the read decoded
    // itself: the same picture on many layers is decoded once (the decoded
    // cache keeps it for the read), and one the read has decoded already is
    // not decoded again.
    std::set<std::pair<qint64, quint64>> known;
    qint64 held = 0;
    // Helpers at work. A helper counts itself in when its pool thread
    // takes it up, unless the read is over by then: the pool may be busy
    // with other work (renders) long after the read, and the read's end
    // waits only for the helpers that started, which never outlast it.
    int running = 0;
    bool scanning = false;
    bool scanned = false;

    // The scan's own: used only by the helper that scans at the time, and
    // let go of by the read's thread when the read ends (a helper that
    // starts late may hold the run after that).
    std::unique_ptr<QFile> file;
    qint64 fileSize = 0;
    qint64 scanAt = 0;
};

thread_local std::shared_ptr<ReadAhead> readAhead;
// What passes ahead of reads did since start (recordReadAheadFigures).
std::atomic<quint64> readPassesRun {0};
std::atomic<quint64> readScansEnded {0};
std::atomic<quint64> imagesFoundAhead {0};
std::atomic<quint64> imagesTakenAhead {0};

// Whether the 14 bytes at `head` open a record's image.
bool isRecordHead(const char* head)
{
    const auto* u = reinterpret_cast<const unsigned char*>(head);
    const int version = (int(u[0]) << 8) | int(u[1]);
    return version >= 1 && version <= RecordVersion && bigEndian32(head + 2) == 1
           && std::memcmp(head + 6, PngSignature, 8) == 0;
}

// The image whose PNG starts at `at` in the file, found as the read finds
// it (the same walks and limits), when its pixels are large and fit the
// decoded cache; `length` is how much of the file its PNG takes (0 when
// there is no PNG to walk).
std::shared_ptr<AheadImage> examineHead(ReadAhead& run, qint64 at, qint64& length)
{
    length = 0;
    QFile& file = *run.file;
    if (!file.seek(at))
        return nullptr;
    QByteArray png = peekPng(&file, MaxCachedImageBytes);
    if (png.isEmpty() && fitsLargeDecoded(&file))
        png = peekPng(&file, LargeDecodedBudget);
    if (png.isEmpty())
        return nullptr;
    length = png.size();
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const qint64 bytes = declaredImageBytes(reader);
    if (bytes <= MaxCachedImageBytes || bytes > LargeDecodedBudget)
        return nullptr;
    buffer.close();
    {
        // What a read before kept, this read takes from the cache.
        ImageCaches& caches = imageCaches();
        std::unique_lock<std::mutex> lock(caches.mutex);
        if (caches.decoded.contains(png) || caches.largeDecoded.contains(png))
            return nullptr;
    }
    auto image = std::make_shared<AheadImage>();
    image->sum = quickBytesSum(png);
    image->png = std::move(png);
    image->offset = at;
    image->cost = image->png.size() + bytes;
    return image;
}

// The next image of the scan, null at the end of the file or when the read
// is over.
std::shared_ptr<AheadImage> scanNext(ReadAhead& run)
{
    while (!run.stop.load(std::memory_order_relaxed) && run.scanAt < run.fileSize) {
        if (!run.file->seek(run.scanAt))
            return nullptr;
        // A head that starts in this step may end in the next.
        const QByteArray step = run.file->read(ScanStep + HeadBytes - 1);
        if (step.size() < HeadBytes)
            return nullptr;
        const char* data = step.constData();
        const qint64 heads = std::min<qint64>(ScanStep, step.size() - HeadBytes + 1);
        qint64 next = run.scanAt + heads;
        for (qint64 i = 0; i < heads; ++i) {
            const void* hit = memchr(data + i + 6, '\x89', std::size_t(heads - i));
            if (!hit)
                break;
            i = static_cast<const char*>(hit) - data - 6;
            if (!isRecordHead(data + i))
                continue;
            const qint64 at = run.scanAt + i + 6;
            qint64 length = 0;
            std::shared_ptr<AheadImage> image = examineHead(run, at, length);
            if (image) {
                run.scanAt = at + length;
                return image;
            }
            if (length > 0) {
                // A small image: nothing in its bytes is another's head.
                next = at + length;
                break;
            }
        }
        run.scanAt = next;
    }
    return nullptr;
}

// Decodes an image found ahead as the read would, within the limits the
// read checks (with what is left of the whole file, at least what is left
// of the read's stream there).
void decodeAhead(AheadImage& image, qint64 left)
{
    QBuffer buffer;
    buffer.setData(image.png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    if (!withinImageLimits(reader, left)) {
        image.state = AheadImage::Refused;
        return;
    }
    image.image = reader.read();
    image.state = AheadImage::Decoded;
}

// Decodes an image that waits, without the lock (held on entry and on
// return), and tells those waiting for it.
void decodeWaiting(ReadAhead& run, std::shared_ptr<AheadImage> image, std::unique_lock<std::mutex>& lock)
{
    image->state = AheadImage::Decoding;
    lock.unlock();
    AheadImage decoded;
    decoded.png = image->png;
    decodeAhead(decoded, run.fileSize - image->offset);
    lock.lock();
    image->image = std::move(decoded.image);
    image->state = decoded.state;
    run.changed.notify_all();
}

// A helper of a read ahead, on a pool thread.
void helpReadAhead(std::shared_ptr<ReadAhead>& shared)
{
    ReadAhead& run = *shared;
    std::unique_lock<std::mutex> lock(run.mutex);
    // Started after the read: there is nothing left to help with.
    if (run.stop.load(std::memory_order_relaxed))
        return;
    ++run.running;
    while (!run.stop.load(std::memory_order_relaxed)) {
        const auto waiting = std::find_if(run.images.begin(), run.images.end(),
                                          [](const auto& image) { return image->state == AheadImage::Waiting; });
        if (waiting != run.images.end()) {
            decodeWaiting(run, *waiting, lock);
            continue;
        }
        const bool room = run.images.empty()
                          || (run.images.size() < std::size_t(run.helpers + 1) && run.held < ReadAheadBudget);
        if (!run.scanning && !run.scanned && room) {
            run.scanning = true;
            lock.unlock();
            std::shared_ptr<AheadImage> found = scanNext(run);
            lock.lock();
            run.scanning = false;
            if (!found) {
                run.scanned = true;
                if (!run.stop.load(std::memory_order_relaxed))
                    readScansEnded.fetch_add(1, std::memory_order_relaxed);
            } else if (run.known.insert({found->png.size(), found->sum}).second) {
                imagesFoundAhead.fetch_add(1, std::memory_order_relaxed);
                run.held += found->cost;
                run.images.push_back(std::move(found));
            }
            run.changed.notify_all();
            continue;
        }
        if (run.scanned && !run.scanning)
            break;
        run.changed.wait(lock);
    }
    --run.running;
    run.changed.notify_all();
}

// The image the read decodes from `png`: the one decoded ahead from equal
// bytes, or what `decode` gives. Images found before it are passed.
template <class Decode>
QImage takeAhead(ReadAhead& run, const QByteArray& png, Decode&& decode)
{
    const quint64 sum = quickBytesSum(png);
    std::unique_lock<std::mutex> lock(run.mutex);
    std::shared_ptr<AheadImage> match;
    for (const std::shared_ptr<AheadImage>& image : run.images) {
        if (image->png.size() == png.size() && image->sum == sum) {
            match = image;
            break;
        }
    }
    // Only this thread takes images from the list, and their PNG bytes
    // never change: they are compared without the lock.
    lock.unlock();
    const bool equal = match && std::memcmp(match->png.constData(), png.constData(), std::size_t(png.size())) == 0;
    lock.lock();
    if (!equal) {
        run.known.insert({png.size(), sum});
        lock.unlock();
        return decode();
    }
    while (run.images.front() != match) {
        run.held -= run.images.front()->cost;
        run.images.pop_front();
    }
    if (match->state == AheadImage::Waiting) {
        run.held -= match->cost;
        run.images.pop_front();
        run.changed.notify_all();
        lock.unlock();
        return decode();
    }
    // While a helper decodes it, this thread decodes one that comes later
    // instead of waiting idle.
    while (match->state == AheadImage::Decoding) {
        const auto waiting = std::find_if(run.images.begin(), run.images.end(),
                                          [](const auto& image) { return image->state == AheadImage::Waiting; });
        if (waiting == run.images.end()) {
            run.changed.wait(lock);
            continue;
        }
        decodeWaiting(run, *waiting, lock);
    }
    run.held -= match->cost;
    run.images.pop_front();
    run.changed.notify_all();
    if (match->state == AheadImage::Refused) {
        lock.unlock();
        return decode();
    }
    QImage image = std::move(match->image);
    lock.unlock();
    imagesTakenAhead.fetch_add(1, std::memory_order_relaxed);
    return image;
}

bool readRecordImage(QDataStream& s, QImage& image)
{
    qint32 marker = 0;
    s >> marker;
    if (s.status() != QDataStream::Ok)
        return false;
    if (marker == 0) {
        image = QImage();
        return true;
    }
    QIODevice* device = s.device();
    if (!device) {
        s.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    // Bytes left in the stream, for the inflate limit below.
    const qint64 left = device->isSequential() ? -1 : std::max<qint64>(0, device->size() - device->pos());
    QByteArray png = peekPng(device, MaxCachedImageBytes);
    const bool large = png.isEmpty() && fitsLargeDecoded(device);
    if (large)
        png = peekPng(device, LargeDecodedBudget);
    ImageCaches& caches = imageCaches();
    QCache<QByteArray, QImage>& cache = large ? caches.largeDecoded : caches.decoded;
    if (!png.isEmpty()) {
        std::unique_lock<std::mutex> lock(caches.mutex);
        if (const QImage* known = cache.object(png)) {
            image = *known;
            lock.unlock();
            device->skip(png.size());
            if (large)
                largeImagesMet.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
    }
    QBuffer pngBuffer;
    if (!png.isEmpty()) {
        pngBuffer.setData(png);
        pngBuffer.open(QIODevice::ReadOnly);
    }
    QImageReader reader(png.isEmpty() ? device : &pngBuffer, "png");
    if (!withinImageLimits(reader, left)) {
        s.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    if (readAhead && !png.isEmpty() && declaredImageBytes(reader) > MaxCachedImageBytes)
        image = takeAhead(*readAhead, png, [&reader] { return reader.read(); });
    else
        image = reader.read();
    if (image.isNull()) {
        s.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    if (!png.isEmpty()) {
        device->skip(png.size());
        const qint64 cost = png.size() + std::min<qint64>(image.sizeInBytes(), cache.maxCost());
        if (cost <= cache.maxCost()) {
            std::unique_lock<std::mutex> lock(caches.mutex);
            cache.insert(png, new QImage(image), int(cost));
        }
    }
    if (isLargeImage(image))
        largeImagesMet.fetch_add(1, std::memory_order_relaxed);
    return true;
}

} // namespace

namespace {

// The PNG writer's quality for deflate's fastest level (Qt maps quality q
// to level (100 - q) * 9 / 91).
constexpr int QuickPngQuality = 80;

// The image as Qt's image stream form writes it: a marker, then the PNG;
// `quality` below zero is the writer's default.
void writeRecordImage(QDataStream& s, const QImage& image, int quality)
{
    if (quality < 0 && s.device()) {
        writeKeptRecordImage(s, image);
        return;
    }
    if (quality < 0 || image.isNull() || !s.device()) {
        s << image;
        return;
    }
    s << qint32(1);
    if (aheadRun && s.device() == aheadRun->device)
        return;
    QImageWriter writer(s.device(), "png");
    writer.setQuality(quality);
    if (!writer.write(image))
        s.setStatus(QDataStream::WriteFailed);
}

void writeRecord(QDataStream& s, const Raster& r, int quality)
{
    // Formats without an image form (three-channel rasters, unknown values)
    // and rasters without pixels are recorded as null rasters, so that every
    // record written reads back.
    const QImage image = (r.format() == RGB8 || r.format() == RGB16) ? QImage() : r.toQImage();
    const bool hasImage = !image.isNull();
    const bool noPixels = r.width() == 0 || r.height() == 0;
    s << RecordVersion;
    writeRecordImage(s, image, quality);
    {
        PackedWrites out(s);
        out << qint32(hasImage || noPixels ? r.width() : 0) << qint32(hasImage || noPixels ? r.height() : 0);
        out << qint32(r.pitch()) << qint32(r.channelCount()) << qint32(r.channelSize());
        out << r.position.x << r.position.y << r.isPremultiplied() << qint32(r.format()) << r.hasAlpha;
    }
    writeColorSpace(s, r.colorSpace);
    PackedWrites out(s);
    out << r.color << qint32(r.attributes());
}

} // namespace

void forgetKeptRecordImages()
{
    ImageCaches& caches = imageCaches();
    std::unique_lock<std::mutex> lock(caches.mutex);
    caches.encoded.clear();
    caches.decoded.clear();
    caches.largeEncoded.clear();
    caches.largeDecoded.clear();
}

namespace {
struct ScopedAhead
{
    ScopedAhead(std::shared_ptr<AheadRun> run, MetDigests* digests)
    {
        aheadRun = std::move(run);
        digestsMet = digests;
    }
    ~ScopedAhead()
    {
        digestsMet = nullptr;
        aheadRun.reset();
    }
};

struct ScopedReuse
{
    explicit ScopedReuse(MetDigests* digests) { digestsToReuse = digests; }
    ~ScopedReuse() { digestsToReuse = nullptr; }
};
} // namespace

void writeWithRecordImagesAhead(QDataStream& stream, const std::function<void(QDataStream&)>& write)
{
    // A write inside another's pass or write is part of it: the outer one
    // meets the same records.
    if (aheadRun || digestsMet || digestsToReuse) {
        write(stream);
        return;
    }
    MetDigests digests;
    {
        DroppedWrites dropped;
        auto run = std::make_shared<AheadRun>();
        run->device = &dropped;
        {
            ImageCaches& caches = imageCaches();
            std::unique_lock<std::mutex> lock(caches.mutex);
            run->budget = caches.largeEncoded.maxCost();
        }
        run->helpers = std::max(0, std::min(QThreadPool::globalInstance()->maxThreadCount(), stripThreadCount()) - 1);
        {
            // Left as they were however `write` returns.
            const ScopedAhead scoped(run, &digests);
            QDataStream ahead(&dropped);
            ahead.setVersion(stream.version());
            ahead.setByteOrder(stream.byteOrder());
            ahead.setFloatingPointPrecision(stream.floatingPointPrecision());
            write(ahead);
        }
        // What no helper has taken up, this thread encodes, newest first
        // (helpers take the oldest); then it waits only for the helpers at
        // work, which each finish the one encode they took.
        std::unique_lock<std::mutex> lock(run->mutex);
        while (!run->waiting.empty()) {
            AheadEncode work = std::move(run->waiting.back());
            run->waiting.pop_back();
            encodeHanded(*run, lock, std::move(work));
        }
        run->finished.wait(lock, [&run] { return run->handed == 0; });
        run->seen.clear();
    }
    const ScopedReuse scoped(&digests);
    write(stream);
}

void readWithRecordImagesAhead(const QString& path, const std::function<void()>& read)
{
    const int helpers = std::max(0, std::min(QThreadPool::globalInstance()->maxThreadCount(), stripThreadCount()) - 1);
    if (readAhead || helpers == 0) {
        read();
        return;
    }
    auto run = std::make_shared<ReadAhead>();
    run->helpers = helpers;
    run->file = std::make_unique<QFile>(path);
    if (!run->file->open(QIODevice::ReadOnly)) {
        read();
        return;
    }
    run->fileSize = run->file->size();
    readPassesRun.fetch_add(1, std::memory_order_relaxed);
    for (int i = 0; i < helpers; ++i)
        QThreadPool::globalInstance()->start(new SharedWorkTask<ReadAhead>(run, helpReadAhead));
    struct Scoped
    {
        explicit Scoped(std::shared_ptr<ReadAhead> r) { readAhead = std::move(r); }
        ~Scoped() { readAhead.reset(); }
    };
    {
        // Left as it was however `read` returns.
        const Scoped scoped(run);
        read();
    }
    // The helpers at work finish what they hold (one decode at most) and
    // stop; those not yet started never do anything.
    run->stop.store(true, std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock(run->mutex);
    run->changed.notify_all();
    run->changed.wait(lock, [&run] { return run->running == 0; });
    run->images.clear();
    run->known.clear();
    run->file.reset();
}

RecordWriteAheadFigures recordWriteAheadFigures()
{
    RecordWriteAheadFigures figures;
    figures.handed = encodesHanded.load(std::memory_order_relaxed);
    figures.helped = encodesHelped.load(std::memory_order_relaxed);
    return figures;
}

RecordReadAheadFigures recordReadAheadFigures()
{
    RecordReadAheadFigures figures;
    figures.passes = readPassesRun.load(std::memory_order_relaxed);
    figures.scansEnded = readScansEnded.load(std::memory_order_relaxed);
    figures.found = imagesFoundAhead.load(std::memory_order_relaxed);
    figures.taken = imagesTakenAhead.load(std::memory_order_relaxed);
    return figures;
}

int keptLargeRecordImages()
{
    ImageCaches& caches = imageCaches();
    std::unique_lock<std::mutex> lock(caches.mutex);
    return caches.largeEncoded.count();
}

quint64 largeRecordImagesMet()
{
    return largeImagesMet.load(std::memory_order_relaxed);
}

void setKeptLargeRecordBudget(qint64 bytes)
{
    ImageCaches& caches = imageCaches();
    std::unique_lock<std::mutex> lock(caches.mutex);
    caches.largeEncoded.clear();
    caches.largeEncoded.setMaxCost(bytes < 0 ? LargeEncodedBudget : int(std::min<qint64>(bytes, INT_MAX)));
}

QDataStream& operator<<(QDataStream& s, const Raster& r)
{
    writeRecord(s, r, -1);
    return s;
}

void writeQuickRasterRecord(QDataStream& s, const Raster& r)
{
    writeRecord(s, r, QuickPngQuality);
}

QDataStream& operator>>(QDataStream& s, Raster& r)
{
    if (s.status() != QDataStream::Ok) {
        r = Raster();
        return s;
    }
    qint16 version = 0;
    s >> version;
    QImage image;
    if (s.status() == QDataStream::Ok)
        readRecordImage(s, image);

    qint32 width = 0, height = 0, pitch = 0, channelCount = 0, channelSize = 0, format = 0, attributes = 0;
    double x = 0.0, y = 0.0;
    bool premultiplied = false, hasAlpha = false;
    QColorSpace colorSpace;
    Color color(false);
    s >> width >> height >> pitch >> channelCount >> channelSize >> x >> y >> premultiplied >> format >> hasAlpha;
    readColorSpace(s, colorSpace);
    s >> color;
    if (version >= 3)
        s >> attributes;

    if (s.status() != QDataStream::Ok) {
        r = Raster();
        return s;
    }
    if (image.isNull() && width != 0 && height != 0) {
        r = Raster();
        s.setStatus(QDataStream::ReadCorruptData);
        return s;
    }

    r.position = point_d(x, y);
    r.colorSpace = colorSpace;
    r.color = color;
    if (version >= 3)
        r.m_attributes = attributes;

    if (image.isNull()) {
        // A null raster: sizes as recorded (one of them is 0), channel data
        // derived from the format so that nothing disagrees with the
        // missing buffer.
        r.release();
        r.m_channelCount = 0;
        r.m_channelSize = 0;
        r.hasAlpha = false;
        r.init(unsigned(std::max(0, width)), unsigned(std::max(0, height)), PixelFormat(format));
        r.byteSize = 0;
        r.m_premultiplied = premultiplied;
        r.attach();
        return s;
    }

    if (!r.takeImage(image)) {
        // The writer never produces other image formats; a decoded PNG of
        // another kind still carries straight colour.
        r.takeImage(image.convertToFormat(QImage::Format_ARGB32));
    }
    if (premultiplied)
        r.premultiply();
    else
        r.demultiply();
    r.attach();
    return s;
}

} // namespace krel
