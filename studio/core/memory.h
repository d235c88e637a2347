#pragma once
// The memory monitor: measures how much of the machine's memory is still
// free every two minutes and tells the caches and graph sessions when to
// give memory back.
//
// The measure m is the share of memory still available, in percent
// (100 × available / total). Maintenance is announced while m ≥ 10; the
// soft limit fires once when m falls below 10 and the hard limit once when
// it falls below 2; each fires again only after m was back at or above its
// threshold.
//
// Threading: GUI thread only.

#include <QObject>

#include <functional>

class QTimer;

namespace krel {

// How urgently memory is wanted back, passed to every `reduceMemory`.
enum MemoryHealth : int { PeriodicMaintenance = 1, SoftLimitReached = 2, HardLimitReached = 3 };

class Memory : public QObject
{
    Q_OBJECT
public:
    // Reads the total and the available byte counts; false when the host
    // cannot tell.
    using Reader = std::function<bool(qint64* total, qint64* available)>;

    static constexpr int RefreshInterval = 120000;
    static constexpr double SoftLimit = 10.0;
    static constexpr double HardLimit = 2.0;

    // Starts the two-minute refresh and measures once.
    explicit Memory(QObject* parent = nullptr);
    ~Memory() override;

    qint64 availableMemory() const { return m_available; }
    qint64 totalMemory() const { return m_total; }
    // The measure of the last refresh, in percent of memory available.
    double measure() const;
    bool softLimitLatched() const { return m_softLatch; }
    bool hardLimitLatched() const { return m_hardLatch; }
    int refreshInterval() const;

    // Replaces how the byte counts are read (tests give fixed numbers); a
    // null reader goes back to the host's statistics.
    void setReader(Reader reader);
    // The host's statistics: MemTotal and MemAvailable of a meminfo file.
    static bool readMemInfo(const QString& path, qint64* total, qint64* available);
    // 100 × available / total; 100 (healthy) when the host told nothing
    // usable, so a missing statistic never empties the caches.
    static double measureOf(qint64 total, qint64 available);

public slots:
    void refresh();
    // Emits the signal of the given health at once, without measuring and
    // without touching the latches; any other value does nothing.
    void simulate(int health);

signals:
    void periodicMaintenance();
    void softLimitReached();
    void hardLimitReached();

private:
    QTimer* m_timer = nullptr;
    Reader m_reader;
    qint64 m_total = 0;
    qint64 m_available = 0;
    bool m_softLatch = false;
    bool m_hardLatch = false;
};

} // namespace krel
