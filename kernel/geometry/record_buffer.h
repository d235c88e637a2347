#pragma once
// Records that carry their body as a byte array: a 32-bit length, then the
// bytes (the form `QDataStream << QByteArray` writes; a body that writes
// nothing is an empty array). Node and material records nest them many
// levels deep, and gathering each body in a byte array of its own copies
// every byte once per level and pays a buffer device's bookkeeping on every
// small write.
//
// `writeByteArrayRecord` gives the same bytes: where the stream writes into
// a device that can fill in lengths (a `RecordBuffer`, or a file's gathered
// writes), the body goes straight into it and its length is filled in
// afterwards; otherwise the body is gathered in a `RecordBuffer` of its own
// and written once.
//
// Any thread; a buffer belongs to the thread that writes into it.

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <utility>

namespace krel {

// A device that can fill in a length written earlier at a position of its
// own, so that a body can be written straight into it. Devices that
// implement it are QIODevices.
class LengthPatching
{
public:
    virtual ~LengthPatching() = default;
    // Whether patching works now (a device over a stream that cannot go
    // back cannot).
    virtual bool canPatchLengths() const = 0;
    // Puts a 32-bit big-endian length at `at`, where a placeholder was
    // written, and stays where it was; false when that failed.
    virtual bool patchLength(qint64 at, quint32 length) = 0;
};

// A write-only device over a growing block of memory. Writes go where the
// device stands (the end, unless a writer seeks back to fill something in).
class RecordBuffer : public QIODevice, public LengthPatching
{
public:
    RecordBuffer();
    ~RecordBuffer() override;

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

    const char* constData() const { return m_bytes.constData(); }
    // Sets room aside for `bytes` before the writes: a writer of records of
    // one kind one after another knows about how long the next is, and
    // growing a block from a few hundred bytes costs a reallocation and a
    // copy at each doubling.
    void reserve(qint64 bytes);
    // Hands over what was written as a byte array, without copying it; the
    // buffer is empty after. Room set aside and left mostly unused is given
    // back.
    QByteArray takeBytes();
    bool canPatchLengths() const override { return true; }
    bool patchLength(qint64 at, quint32 length) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    // A byte array grown to the capacity (its size) by doubling, which
    // reallocates: the large blocks of a scene's record then grow in place
    // instead of being copied with the old block still held. The bytes
    // written are its first m_size.
    QByteArray m_bytes;
    qint64 m_size = 0;
    bool m_reserved = false;
};

namespace detail {
// Writes the length placeholder through `stream` and answers where it is.
qint64 beginInPlaceBody(QDataStream& stream);
// Fills in the length of the body written since the placeholder at
// `lengthAt`; marks the stream failed when the length cannot be held by a
// byte array or not be filled in.
void endInPlaceBody(QDataStream& stream, LengthPatching& device, qint64 lengthAt);
// Writes a gathered body as a byte array.
void writeGatheredBody(QDataStream& stream, const RecordBuffer& body);
} // namespace detail

// Writes the bytes `writeBody(QDataStream&)` writes as one byte array. The
// body gets a stream of its own with the default settings (as a stream over
// a byte array has); when that stream fails, the outer one is marked failed
// and nothing is written after the length.
template <class WriteBody>
void writeByteArrayRecord(QDataStream& stream, WriteBody&& writeBody)
{
    if (stream.status() != QDataStream::Ok)
        return;
    QIODevice* device = stream.device();
    auto* patching = dynamic_cast<LengthPatching*>(device);
    if (patching && patching->canPatchLengths()) {
        const qint64 lengthAt = detail::beginInPlaceBody(stream);
        bool ok = false;
        {
            QDataStream body(device);
            std::forward<WriteBody>(writeBody)(body);
            ok = body.status() == QDataStream::Ok;
        }
        if (!ok) {
            stream.setStatus(QDataStream::WriteFailed);
            return;
        }
        detail::endInPlaceBody(stream, *patching, lengthAt);
        return;
    }
    RecordBuffer gathered;
    bool ok = false;
    {
        QDataStream body(&gathered);
        std::forward<WriteBody>(writeBody)(body);
        ok = body.status() == QDataStream::Ok;
    }
    if (!ok) {
        stream.setStatus(QDataStream::WriteFailed);
        return;
    }
    detail::writeGatheredBody(stream, gathered);
}

// The bytes a stream over a byte array opened for writing would hold after
// `write(QDataStream&)`. Large streams (many records) grow a block with
// realloc instead of a byte array a little at each write, and their bodies
// go straight into it instead of each being gathered and copied.
//
// `expected` is about how many bytes the stream will take (as much is set
// aside at first); the bytes are the same whatever it is.
template <class Write>
QByteArray streamedBytes(Write&& write, qint64 expected = 0)
{
    RecordBuffer buffer;
    buffer.reserve(expected);
    {
        QDataStream out(&buffer);
        std::forward<Write>(write)(out);
    }
    return buffer.takeBytes();
}

} // namespace krel
