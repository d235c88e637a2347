// Feeds arbitrary bytes to the material record reader and, from the same
// bytes, to the material fill reader; then compacts, places and writes back
// what they produced.

#include "fuzz/fuzz_support.h"
#include "kernel/paint/material.h"

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    {
        QDataStream in(bytes);
        krel::Material m;
        in >> m;
        const krel::Material c = m.compacted();
        (void)c.fillData().defaultTransform(krel::bounds_d(0, 0, 10, 5));
        (void)m.memoryUsage();
        krel::fuzz::requireReadsBack(m);
    }
    {
        QDataStream in(bytes);
        krel::MaterialFill f;
        in >> f;
        (void)f.defaultTransform(krel::bounds_d(-1, -1, 1, 1));
        (void)f.compacted();
    }
    return 0;
}
