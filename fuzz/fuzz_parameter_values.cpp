// Feeds arbitrary bytes to the readers of the values that parameters keep
// inside their QVariants: the first byte picks the multi-option selection
// or the falloff curve, or (bit 1 set) a whole stored value as parameter
// records hold it, read with the plug-ins built beside the program loaded,
// so that their value types (the raster plug-in's histogram) are read too;
// the rest is the record. Whatever reads cleanly is written, read back and
// compared, and the curve is evaluated.

#include "fuzz/fuzz_application.h"
#include "fuzz/fuzz_support.h"
#include "studio/parameters/multi_option_selection.h"
#include "studio/parameters/falloff_curve.h"
#include "studio/parameters/stored_variant.h"
#include "studio/plugins/plugin_factory.h"

#include <QByteArray>
#include <QDataStream>
#include <QDir>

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

void loadPlugins(krel::KrelCore&)
{
#ifdef KREL_FUZZ_EXTENSIONS_DIR
    krel::PluginFactory::installed()->loadPluginsFromFolder(QDir(QStringLiteral(KREL_FUZZ_EXTENSIONS_DIR)));
#endif
}

void storedValue(QDataStream& in)
{
    QVariant value;
    if (!krel::readStoredVariant(in, value)) {
        if (value.isValid() || in.status() == QDataStream::Ok)
            __builtin_trap();
        return;
    }
    QByteArray again;
    {
        QDataStream out(&again, QIODevice::WriteOnly);
        out << value;
    }
    QDataStream back(again);
    QVariant copy;
    if (!krel::readStoredVariant(back, copy) || copy.userType() != value.userType())
        __builtin_trap();
    // The histogram has no version of its own: its bytes are kept exactly.
    if (value.userType() != QMetaType::type("krel::HistogramData"))
        return;
    QByteArray third;
    {
        QDataStream out(&third, QIODevice::WriteOnly);
        out << copy;
    }
    if (third != again)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes = krel::fuzz::payloadAfterSelector(data, size);
    QDataStream in(bytes);
    if (data[0] & 2) {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        krel::fuzz::application(loadPlugins);
        storedValue(in);
        return 0;
    }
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
