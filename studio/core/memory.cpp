/*
 * Samples memory on a repeating timer and turns the samples into signals. refresh() takes the byte
 * counts from the installed reader or else from /proc/meminfo, reduces them to a percentage and
 * compares it with the two limits. Two latches carry over between refreshes, so a lasting shortage
 * is announced once.
 */
#include "studio/core/memory.h"

#include <QFile>
#include <QTimer>

#include <cmath>

namespace krel {

Memory::Memory(QObject* parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(RefreshInterval);
    m_timer->setSingleShot(false);
    connect(m_timer, &QTimer::timeout, this, &Memory::refresh);
    m_timer->start();
    refresh();
}

Memory::~Memory() = default;

int Memory::refreshInterval() const { return m_timer->interval(); }

void Memory::setReader(Reader reader) { m_reader = std::move(reader); }

bool Memory::readMemInfo(const QString& path, qint64* total, qint64* available)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // -1 marks a field not found: a file lacking either line fails and leaves the outputs
    // unwritten, while 0 available is a valid answer.
    qint64 totalKb = -1;
    qint64 availableKb = -1;
    // The file is a few dozen short lines; a bounded read keeps a strange
    // file from growing without end. Files of /proc report no size, so the
    // read goes by content, not by atEnd().
    const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        bool ok = false;
        const qint64 value = fields.at(1).toLongLong(&ok);
        if (!ok || value < 0)
            continue;
        if (fields.at(0) == "MemTotal:")
            totalKb = value;
        else if (fields.at(0) == "MemAvailable:")
            availableKb = value;
    }
    if (totalKb <= 0 || availableKb < 0)
        return false;
    // Kilobytes in the file; no machine holds enough for this to overflow.
    *total = totalKb * 1024;
    *available = availableKb * 1024;
    return true;
}

double Memory::measureOf(qint64 total, qint64 available)
{
    if (total <= 0 || available < 0)
        return 100.0;
    // For example, 200 available of 4000 gives 5.0, under the soft limit but above the hard one.
    return 100.0 * double(available) / double(total);
}

double Memory::measure() const { return measureOf(m_total, m_available); }

void Memory::refresh()
{
    qint64 total = 0;
    qint64 available = 0;
    const bool read = m_reader ? m_reader(&total, &available)
                               : readMemInfo(QStringLiteral("/proc/meminfo"), &total, &available);
    if (read) {
        m_total = total;
        m_available = available;
    } else {
        // Zeroed counts make measure() return 100, so a failed read releases both latches instead
        // of judging by old numbers.
        m_total = 0;
        m_available = 0;
    }
    const double m = measure();
    if (std::isnan(m))
        return;
    if (m >= SoftLimit)
        emit periodicMaintenance();
    // The latch is set before the signal, so a slot that calls refresh() is not told twice.
    // Measures of 12, 9, 1.5 and 11 fire the soft limit at 9 and the hard one at 1.5, and release
    // both at 11.
    if (m < SoftLimit && !m_softLatch) {
        m_softLatch = true;
        emit softLimitReached();
    } else if (m >= SoftLimit) {
        m_softLatch = false;
    }
    if (m < HardLimit && !m_hardLatch) {
        m_hardLatch = true;
        emit hardLimitReached();
    } else if (m >= HardLimit) {
        m_hardLatch = false;
    }
}

void Memory::simulate(int health)
{
    switch (health) {
    case PeriodicMaintenance: emit periodicMaintenance(); break;
    case SoftLimitReached: emit softLimitReached(); break;
    case HardLimitReached: emit hardLimitReached(); break;
    default: break;
    }
}

} // namespace krel
