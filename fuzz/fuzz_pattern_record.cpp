// Feeds arbitrary bytes to the pattern record reader, then tints, rebuilds
// and writes back whatever it produced.

#include "fuzz/fuzz_support.h"
#include "kernel/paint/pattern.h"

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QDataStream in(bytes);
    krel::Pattern p;
    in >> p;

    (void)p.tintedRaster();
    krel::Pattern tinted = p;
    tinted.setUseTint(true);
    (void)tinted.tintedRaster();
    tinted.setUseTint(false);
    tinted.setUseBackgroundColor(true);
    (void)tinted.tintedRaster();
    tinted.rebuildTransform();
    (void)tinted.memoryUsage();

    krel::fuzz::requireReadsBack(p);
    return 0;
}
