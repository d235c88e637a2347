// Feeds arbitrary bytes to the viewport state saver's record body (the
// parameter states per scene and layer, then the enabled flags). Whatever
// reads cleanly is written and must read back, and is restored onto a
// layer with one parameter.

#include "fuzz/fuzz_application.h"
#include "fuzz/fuzz_support.h"
#include "studio/parameters/double_parameter.h"
#include "studio/viewport/viewport_layer.h"
#include "studio/viewport/viewport_state_saver.h"

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    krel::fuzz::application([](krel::KrelCore&) {});
    QDataStream in(krel::fuzz::inputBytes(data, size));
    krel::ViewportStateSaver saver;
    saver.readFromStream(in, QVersionNumber(1));
    if (in.status() != QDataStream::Ok)
        return 0;

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        saver.writeToStream(out);
    }
    QDataStream back(bytes);
    krel::ViewportStateSaver again;
    again.readFromStream(back, QVersionNumber(1));
    if (back.status() != QDataStream::Ok || again.parameterStates().size() != saver.parameterStates().size()
        || again.enabledStates().size() != saver.enabledStates().size())
        __builtin_trap();

    for (auto scene = saver.parameterStates().cbegin(); scene != saver.parameterStates().cend(); ++scene) {
        for (auto layer = scene->cbegin(); layer != scene->cend(); ++layer) {
            krel::ViewportLayer target(layer.key());
            target.addParameter(new krel::DoubleParameter(1, 0.0, 0, 1, krel::DataDecimal));
            saver.restoreOverlayState(scene.key(), &target);
        }
    }
    return 0;
}
