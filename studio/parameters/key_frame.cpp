/*
 * Interpolates between two keys and streams them, by value or by pointer, always as six doubles
 * with the frame ahead of the value.
 */
#include "studio/parameters/key_frame.h"

namespace krel {

double KeyFrame::interpolateKeys(const KeyFrame& a, const KeyFrame& b, double frame)
{
    // Frames 10 and 20 with values 2 and 4 give 3 at frame 15, and 5 at frame 25, since nothing is
    // clamped. The keys' frames must differ.
    return a.value + (frame - a.frame) / (b.frame - a.frame) * (b.value - a.value);
}

QDataStream& operator<<(QDataStream& stream, const KeyFrame& key)
{
    return stream << key.frame << key.value << key.extra[0] << key.extra[1] << key.extra[2] << key.extra[3];
}

QDataStream& operator>>(QDataStream& stream, KeyFrame& key)
{
    return stream >> key.frame >> key.value >> key.extra[0] >> key.extra[1] >> key.extra[2] >> key.extra[3];
}

QDataStream& operator<<(QDataStream& stream, KeyFrame* key)
{
    // A null key is written as a default record, so it reads back as a key of zeros.
    return stream << (key ? *key : KeyFrame());
}

QDataStream& operator>>(QDataStream& stream, KeyFrame*& key)
{
    auto* made = new KeyFrame;
    stream >> *made;
    if (stream.status() != QDataStream::Ok) {
        delete made;
        made = nullptr;
    }
    key = made;
    return stream;
}

QDebug operator<<(QDebug debug, const KeyFrame& key)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "( KeyFrame frame: " << key.frame << "   value: " << key.value << " )";
    return debug;
}

} // namespace krel
