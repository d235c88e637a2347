// Feeds arbitrary bytes to the stroke record reader, then writes and reads
// back whatever it produced.

#include "fuzz/fuzz_support.h"
#include "kernel/paint/stroke.h"

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QDataStream in(bytes);
    krel::Stroke stroke;
    in >> stroke;

    krel::fuzz::requireReadsBack(stroke);
    (void)stroke.boundsOffset();
    return 0;
}
