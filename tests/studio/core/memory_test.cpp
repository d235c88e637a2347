// The memory monitor: the measure from the host's statistics and the latched
// soft and hard limits.

#include "studio/core/memory.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>

namespace krel {
namespace memory_test {

// A monitor whose measure the test sets (percent of memory available).
struct Monitor
{
    // The reader keeps a pointer to this object, so a Monitor must stay where it was built and
    // must not be copied.
    Monitor()
    {
        memory.setReader([this](qint64* total, qint64* available) {
            *total = 100000;
            *available = qint64(std::llround(measure * 1000));
            return true;
        });
    }
    // Refreshes at `m` and answers which signals came, as "p", "s", "h".
    QString at(double m)
    {
        measure = m;
        QString heard;
        // These connections write to a local string and have no receiver that would end them. They
        // must be cut before the function returns, or a later refresh would write to a string that
        // is gone.
        auto a = QObject::connect(&memory, &Memory::periodicMaintenance, [&] { heard += 'p'; });
        auto b = QObject::connect(&memory, &Memory::softLimitReached, [&] { heard += 's'; });
        auto c = QObject::connect(&memory, &Memory::hardLimitReached, [&] { heard += 'h'; });
        memory.refresh();
        QObject::disconnect(a);
        QObject::disconnect(b);
        QObject::disconnect(c);
        return heard;
    }
    double measure = 100;
    Memory memory;
};

TEST(Memory, LimitsFireOnceUntilTheMeasureRecovers)
{
    Monitor monitor;
    // The soft limit fires below 10 and the hard one below 2. At 5 the soft latch keeps quiet; 2
    // releases the hard latch, so 1.9 fires again. At 9 the soft latch still holds, and 10
    // releases it. A fall to 0 fires both, soft first. Below 10 no periodic signal comes.
    struct Step
    {
        double m;
        const char* heard;
    } steps[] = {
        {50, "p"}, {10, "p"},  {9.9, "s"}, {5, ""},  {1.5, "h"}, {1, ""},  {2, ""},
        {1.9, "h"}, {9, ""},   {10, "p"},  {9, "s"}, {12, "p"},  {0, "sh"},
    };
    for (const Step& step : steps)
        EXPECT_EQ(monitor.at(step.m), QString::fromLatin1(step.heard)) << "m = " << step.m;
}

TEST(Memory, SimulateEmitsAtOnceAndLeavesTheLatches)
{
    Monitor monitor;
    // One percent is below both limits, so a single refresh sets both latches.
    monitor.at(1);
    ASSERT_TRUE(monitor.memory.softLimitLatched());
    ASSERT_TRUE(monitor.memory.hardLimitLatched());
    QSignalSpy periodic(&monitor.memory, &Memory::periodicMaintenance);
    QSignalSpy soft(&monitor.memory, &Memory::softLimitReached);
    QSignalSpy hard(&monitor.memory, &Memory::hardLimitReached);
    monitor.memory.simulate(HardLimitReached);
    monitor.memory.simulate(SoftLimitReached);
    monitor.memory.simulate(PeriodicMaintenance);
    monitor.memory.simulate(0);
    // Neither 0 nor 7 names one of the signals, so the counts below stay at one each.
    monitor.memory.simulate(7);
    EXPECT_EQ(hard.count(), 1);
    EXPECT_EQ(soft.count(), 1);
    EXPECT_EQ(periodic.count(), 1);
    EXPECT_TRUE(monitor.memory.softLimitLatched());
    EXPECT_TRUE(monitor.memory.hardLimitLatched());
    // The latch still holds for a real refresh.
    EXPECT_EQ(monitor.at(1), QString());
}

TEST(Memory, RefreshesEveryTwoMinutesAndMeasuresTheHost)
{
    Memory memory;
    // The interval is in milliseconds: 120000 is two minutes.
    EXPECT_EQ(memory.refreshInterval(), 120000);
    // This machine reports its memory: the first refresh read it.
    EXPECT_GT(memory.totalMemory(), 0);
    EXPECT_GE(memory.availableMemory(), 0);
    EXPECT_LE(memory.availableMemory(), memory.totalMemory());
}

TEST(Memory, ReadsMemInfoAndRejectsWhatItCannotUse)
{
    QTemporaryDir dir;
    // Every call reuses one path, so the old text is cut off first. The file closes when the
    // lambda returns, which puts the text on disk before it is read.
    auto write = [&](const QByteArray& text) {
        const QString path = dir.filePath(QStringLiteral("meminfo"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
        return path;
    };
    qint64 total = 0, available = 0;
    // Values are given in kB and come back in bytes, times 1024. MemFree is there to be passed
    // over: 4000 of 16000 gives 25 percent, while its 100 would give less than one.
    ASSERT_TRUE(Memory::readMemInfo(write("MemTotal:       16000 kB\nMemFree:  100 kB\nMemAvailable:    4000 kB\n"),
                                    &total, &available));
    EXPECT_EQ(total, 16000 * 1024);
    EXPECT_EQ(available, 4000 * 1024);
    EXPECT_DOUBLE_EQ(Memory::measureOf(total, available), 25.0);
    // A total of zero is refused, since no percentage can be formed from it.
    EXPECT_FALSE(Memory::readMemInfo(write("MemTotal: 0 kB\nMemAvailable: 0 kB\n"), &total, &available));
    EXPECT_FALSE(Memory::readMemInfo(write("MemTotal: lots\n"), &total, &available));
    EXPECT_FALSE(Memory::readMemInfo(write(""), &total, &available));
    EXPECT_FALSE(Memory::readMemInfo(dir.filePath(QStringLiteral("missing")), &total, &available));
    // Nothing known counts as healthy, so the caches are not emptied.
    EXPECT_DOUBLE_EQ(Memory::measureOf(0, 0), 100.0);

    Memory memory;
    // A reader that fails counts as healthy memory: the refresh sends the periodic signal and
    // leaves the soft limit alone.
    memory.setReader([](qint64*, qint64*) { return false; });
    QSignalSpy soft(&memory, &Memory::softLimitReached);
    QSignalSpy periodic(&memory, &Memory::periodicMaintenance);
    memory.refresh();
    EXPECT_EQ(soft.count(), 0);
    EXPECT_EQ(periodic.count(), 1);
}

} // namespace memory_test
} // namespace krel
