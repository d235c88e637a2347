#pragma once
// The keyframe animation of one parameter: one channel per parameter
// channel. Announces key changes through its own dispatcher.
//
// Threading: edited on the GUI thread; evaluation may read values while
// preparing a node, and keeping those reads apart from edits is the
// caller's business.

#include "kernel/geometry/spline.h"
#include "studio/core/event_dispatcher.h"

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QVariant>

#include <memory>

namespace krel {

class AbstractParameterModel;
class Channel;
class Parameter;

class Track
{
public:
    // One empty channel per channel of the parameter.
    explicit Track(Parameter* parameter);
    ~Track();
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;

    void insertKeyAtFrame(const QVariant& value, double frame, SplinePoint::SplineType kind);
    void removeKeyAtFrame(double frame);
    void removeAllKeys();
    // For editors that changed channel curves directly.
    void updateChannels();

    // Channels without keys take the parameter's current value.
    QVariant valueAtFrame(double frame) const;
    bool isAnimated() const;
    bool frameHasKey(double frame) const;
    int keyCount() const;
    int channelCount() const;
    double firstFrame() const;
    double lastFrame() const;

    Parameter* parameter() const;
    unsigned int parameterId() const;
    const QList<Channel*>& channels() const;
    unsigned int memoryUsage() const;
    // A new track for the same parameter with copies of these curves; the
    // caller owns it.
    Track* clone() const;

    void addEventListener(IEventListener* listener, const QByteArray& key);
    void removeEventListener(IEventListener* listener);
    void dispatchEvent(int code, void* a, void* b);

    // Binds a track read from a stream to its parameter in the model.
    void restore(AbstractParameterModel* model);

    friend QDataStream& operator<<(QDataStream& stream, Track* track);
    friend QDataStream& operator>>(QDataStream& stream, Track*& track);

private:
    Track();

    struct Impl;
    std::unique_ptr<Impl> d;
};

QDataStream& operator<<(QDataStream& stream, Track* track);
// Creates the track (no parameter until `restore`); channels lost to a
// damaged stream leave the track without channels.
QDataStream& operator>>(QDataStream& stream, Track*& track);

} // namespace krel
