/*
 * Animates a parameter by keeping a separate curve for each of its channels. The parameter splits
 * a keyed value into doubles, one per curve, and joins the sampled doubles again on reading. The
 * track owns its channels but not the parameter. After loading it knows the parameter only by id,
 * so restore must run before values can be keyed or read.
 */
#include "studio/parameters/track.h"

#include "studio/parameters/channel.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/parameter.h"
#include "studio/parameters/abstract_parameter_model.h"

#include <algorithm>
#include <limits>

namespace krel {

struct Track::Impl
{
    QList<Channel*> channels;
    unsigned int parameterId = 0;
    Parameter* parameter = nullptr;
    EventDispatcher dispatcher;

    // The list is emptied as well as deleted, because a track whose load failed lives on and must
    // not keep dangling pointers.
    void clearChannels()
    {
        qDeleteAll(channels);
        channels.clear();
    }
};

Track::Track() : d(new Impl) {}

Track::Track(Parameter* parameter) : d(new Impl)
{
    d->parameter = parameter;
    if (!parameter)
        return;
    d->parameterId = parameter->id();
    for (unsigned int i = 0; i < parameter->channelCount(); ++i)
        d->channels.append(new Channel);
}

Track::~Track()
{
    d->clearChannels();
}

void Track::insertKeyAtFrame(const QVariant& value, double frame, SplinePoint::SplineType kind)
{
    if (d->parameter) {
        const QList<double> values = d->parameter->variantToValues(value);
        // The shorter count wins, since a loaded track may hold a different number of channels
        // than the parameter's value has doubles.
        const int n = std::min(values.size(), d->channels.size());
        for (int i = 0; i < n; ++i)
            d->channels[i]->insertKeyAtFrame(values[i], frame, kind);
    }
    dispatchEvent(KeyInserted, nullptr, nullptr);
}

void Track::removeKeyAtFrame(double frame)
{
    for (Channel* c : d->channels)
        c->removeKeyAtFrame(frame);
    dispatchEvent(KeysRemoved, nullptr, nullptr);
}

void Track::removeAllKeys()
{
    // Only the curves are replaced; the Channel objects stay, so pointers taken from channels()
    // remain valid.
    for (Channel* c : d->channels)
        c->setSpline(Spline());
    dispatchEvent(KeysRemoved, nullptr, nullptr);
}

void Track::updateChannels()
{
    dispatchEvent(ChannelsUpdated, nullptr, nullptr);
}

QVariant Track::valueAtFrame(double frame) const
{
    if (!d->parameter)
        return QVariant();
    const unsigned int n = d->parameter->channelCount();
    QList<double> values;
    values.reserve(int(n));
    for (unsigned int i = 0; i < n; ++i) {
        // The list must have one double per parameter channel, even if the stream held fewer
        // curves. With seven channels and two curves, the last five come from the current value.
        const Channel* c = int(i) < d->channels.size() ? d->channels[int(i)] : nullptr;
        if (!c || c->count() == 0)
            values.append(d->parameter->channelValue(i));
        else
            values.append(c->valueAtFrame(frame));
    }
    return d->parameter->valuesToVariant(values);
}

bool Track::isAnimated() const
{
    return std::any_of(d->channels.cbegin(), d->channels.cend(), [](const Channel* c) { return c->count() > 0; });
}

bool Track::frameHasKey(double frame) const
{
    return std::any_of(d->channels.cbegin(), d->channels.cend(),
                       [frame](const Channel* c) { return c->frameHasKey(frame); });
}

int Track::keyCount() const
{
    // Counts per channel, so one frame keyed on both channels of a size gives 2.
    int n = 0;
    for (const Channel* c : d->channels)
        n += int(c->count());
    return n;
}

int Track::channelCount() const
{
    return d->channels.size();
}

double Track::firstFrame() const
{
    // Without channels this start value is returned, so the result is then not a usable frame.
    double first = std::numeric_limits<double>::max();
    for (const Channel* c : d->channels)
        first = std::min(first, c->firstFrame());
    return first;
}

double Track::lastFrame() const
{
    // lowest() rather than min(), which is the smallest positive double and would hide negative
    // frames.
    double last = std::numeric_limits<double>::lowest();
    for (const Channel* c : d->channels)
        last = std::max(last, c->lastFrame());
    return last;
}

Parameter* Track::parameter() const
{
    return d->parameter;
}

unsigned int Track::parameterId() const
{
    return d->parameterId;
}

const QList<Channel*>& Track::channels() const
{
    return d->channels;
}

unsigned int Track::memoryUsage() const
{
    // An estimate by key: two channels with three keys each give 32 + 48 * 6 = 320.
    return 32 + 48 * unsigned(keyCount());
}

Track* Track::clone() const
{
    auto* copy = new Track(d->parameter);
    // Copied separately, because the constructor takes the id only from a parameter and leaves 0
    // without one. Listeners stay with the original.
    copy->d->parameterId = d->parameterId;
    const int n = std::min(copy->d->channels.size(), d->channels.size());
    for (int i = 0; i < n; ++i)
        copy->d->channels[i]->setSpline(d->channels[i]->spline());
    return copy;
}

void Track::addEventListener(IEventListener* listener, const QByteArray& key)
{
    d->dispatcher.addListener(listener, key);
}

void Track::removeEventListener(IEventListener* listener)
{
    d->dispatcher.removeListener(listener);
}

void Track::dispatchEvent(int code, void* a, void* b)
{
    d->dispatcher.dispatch(code, this, a, b);
}

void Track::restore(AbstractParameterModel* model)
{
    // The id is kept, so the track can be bound again to another model; a null model unbinds it.
    d->parameter = model ? model->parameter(d->parameterId) : nullptr;
}

QDataStream& operator<<(QDataStream& stream, Track* track)
{
    stream << qint16(1);
    if (!track) {
        // A null track is stored as id 0 with no channels, and so reads back as an empty track,
        // not as null.
        stream << qint32(0) << quint32(0);
        return stream;
    }
    stream << qint32(track->d->parameterId) << quint32(track->d->channels.size());
    for (Channel* c : track->d->channels)
        stream << c;
    return stream;
}

QDataStream& operator>>(QDataStream& stream, Track*& track)
{
    track = nullptr;
    qint16 version = 0;
    qint32 parameterId = 0;
    quint32 count = 0;
    stream >> version >> parameterId >> count;
    if (stream.status() != QDataStream::Ok)
        return stream;
    auto* made = new Track;
    // The cast undoes the signed form in the stream: id 4294967295 is written as -1 and comes back
    // unchanged.
    made->d->parameterId = unsigned(parameterId);
    // Channel by channel: the count is not trusted for an allocation.
    for (quint32 i = 0; i < count; ++i) {
        Channel* c = nullptr;
        stream >> c;
        // One bad channel drops those read before it, so curves are never matched to a partial
        // set. Stopping here also ends the loop early when the count is false.
        if (stream.status() != QDataStream::Ok || !c) {
            delete c;
            made->d->clearChannels();
            break;
        }
        made->d->channels.append(c);
    }
    track = made;
    return stream;
}

} // namespace krel
