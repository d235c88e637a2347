#pragma once
// One record of a longer stream, [start, start + length) of a device that can
// seek, read as a device of its own: a record read in place (instead of from
// a copy of its bytes) ends where its length says, damaged or not, and a
// reader that asks how many bytes are left sees those of the record.
//
// The source must not be read or moved by anyone else while the window
// reads; the window leaves it wherever its last read ended.

#include <QIODevice>

#include <algorithm>

namespace krel {

class RecordWindow : public QIODevice
{
public:
    RecordWindow(QIODevice* source, qint64 start, qint64 length)
        : m_source(source), m_start(start), m_length(std::max<qint64>(0, length))
    {
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_length; }
    bool seek(qint64 pos) override
    {
        if (pos < 0 || pos > m_length || !QIODevice::seek(pos))
            return false;
        m_at = pos;
        return true;
    }

protected:
    // Reads at the window's own place in the source, which runs ahead of
    // pos() by what this device holds in its buffer.
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, m_length - m_at);
        if (n <= 0)
            return 0;
        if (m_source->pos() != m_start + m_at && !m_source->seek(m_start + m_at))
            return -1;
        const qint64 read = m_source->read(data, n);
        if (read > 0)
            m_at += read;
        return read;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice* m_source;
    qint64 m_start;
    qint64 m_length;
    qint64 m_at = 0;
};

} // namespace krel
