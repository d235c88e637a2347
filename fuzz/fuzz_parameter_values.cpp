// Feeds arbitrary bytes to the readers of the values that parameters keep
// inside their QVariants: the first byte picks the multi-option selection
// or the falloff curve, the rest is the record. Whatever reads cleanly is
// written, read back and compared, and the curve is evaluated.

#include "fuzz/fuzz_support.h"
#include "studio/parameters/multi_option_selection.h"
#include "studio/parameters/falloff_curve.h"

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>

namespace {

template <class T>
T roundTrip(const T& value)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << value;
    }
    QDataStream in(bytes);
    T back;
    in >> back;
    if (in.status() != QDataStream::Ok)
        __builtin_trap();
    return back;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes = krel::fuzz::payloadAfterSelector(data, size);
    QDataStream in(bytes);
    if (data[0] & 1) {
        krel::FalloffCurve curve;
        in >> curve;
        if (in.status() != QDataStream::Ok) {
            if (curve != krel::FalloffCurve())
                __builtin_trap();
            return 0;
        }
        const krel::FalloffCurve back = roundTrip(curve);
        if (back.count() != curve.count())
            __builtin_trap();
        (void)curve.value(0.5);
        (void)curve.value(-1.0);
        (void)curve.memoryUsage();
    } else {
        krel::MultiOptionSelection selection;
        in >> selection;
        if (in.status() != QDataStream::Ok) {
            if (!selection.indices().isEmpty())
                __builtin_trap();
            return 0;
        }
        if (roundTrip(selection) != selection)
            __builtin_trap();
        selection.selectIndex(7);
        (void)selection.deselectIndex(7);
    }
    return 0;
}
