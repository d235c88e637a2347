#pragma once
// The memory monitor. Scaffolding: only the signals that the cache manager
// follows exist yet; the periodic refresh and the limits come with the graph
// sessions.

#include <QObject>

namespace krel {

// How urgently memory is wanted back, passed to every `reduceMemory`.
enum MemoryHealth : int { PeriodicMaintenance = 1, SoftLimitReached = 2, HardLimitReached = 3 };

class Memory : public QObject
{
    Q_OBJECT
public:
    explicit Memory(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void periodicMaintenance();
    void softLimitReached();
    void hardLimitReached();
};

} // namespace krel
