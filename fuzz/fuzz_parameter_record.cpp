// Feeds arbitrary bytes to the parameter record reader and then to the
// track record reader; whatever they produce is written and read back and
// exercised through a node.

#include "studio/graph/node.h"
#include "studio/parameters/parameter.h"
#include "studio/parameters/track.h"

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void silence(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler(silence);
    // fromRawData does not copy, so the bytes stay valid just as long as the caller's buffer,
    // which covers this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QDataStream in(bytes);
    krel::Parameter* raw = nullptr;
    in >> raw;
    std::unique_ptr<krel::Parameter> parameter(raw);
    // A failed read must leave the pointer null, with no half-read parameter handed out.
    if (in.status() != QDataStream::Ok && parameter)
        __builtin_trap();

    krel::Track* rawTrack = nullptr;
    // The track record starts where the parameter record ended, so it is tried only if the first
    // read succeeded.
    if (in.status() == QDataStream::Ok)
        in >> rawTrack;
    std::unique_ptr<krel::Track> track(rawTrack);

    if (parameter) {
        QByteArray again;
        {
            QDataStream out(&again, QIODevice::WriteOnly);
            out << parameter.get();
        }
        QDataStream back(again);
        krel::Parameter* copy = nullptr;
        back >> copy;
        std::unique_ptr<krel::Parameter> owned(copy);
        if (!copy || back.status() != QDataStream::Ok)
            __builtin_trap();

        krel::Node node("krel.fuzz.node", 0);
        // Read before release(), which leaves the smart pointer null.
        const unsigned int id = parameter->id();
        krel::Parameter* held = parameter.release();
        node.addParameter(held);
        // Finding the same pointer under its id shows that the node took the parameter. Otherwise
        // ownership stays here and the else branch deletes it.
        if (node.parameter(id) == held) {
            (void)node.setParameterValue(id, held->value());
            (void)held->channelValue(0);
            if (track) {
                track->restore(&node);
                (void)track->valueAtFrame(0.0);
                (void)track->isAnimated();
            }
            if (krel::Track* t = node.createParameterTrack(id)) {
                // The key goes in at frame 1 and the value is then asked for at frame 2, beyond
                // that key.
                t->insertKeyAtFrame(held->value(), 1.0, krel::SplinePoint::Linear);
                (void)t->valueAtFrame(2.0);
            }
        } else {
            delete held;
        }
    }
    return 0;
}
