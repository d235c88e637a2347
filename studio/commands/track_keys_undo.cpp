/*
 * Snapshots the splines of one parameter's track around a key edit and restores either snapshot on
 * undo or redo. A snapshot also notes whether the track existed, so restoring may destroy or
 * create one. Nothing happens if the address no longer leads to a node.
 */
#include "studio/commands/track_keys_undo.h"

#include "studio/graph/node.h"
#include "studio/parameters/channel.h"
#include "studio/parameters/track.h"

namespace krel {

TrackKeysUndo::TrackKeysUndo(Node* node, unsigned int parameter, const QString& name)
    : Undo(name, TrackKeys), m_parameter(parameter)
{
    if (node)
        m_address = node->address();
    m_before = keysOf(node, parameter);
    m_after = m_before;
}

TrackKeysUndo::Keys TrackKeysUndo::keysOf(Node* node, unsigned int parameter)
{
    Keys keys;
    const Track* track = node ? node->parameterTrack(parameter) : nullptr;
    // Kept apart from the list, so that a track without channels still differs from no track.
    keys.tracked = track != nullptr;
    if (track)
        for (const Channel* channel : track->channels())
            keys.channels.append(channel->spline());
    return keys;
}

void TrackKeysUndo::apply(const Keys& keys) const
{
    Node* node = m_address.toNode();
    if (!node)
        return;
    Track* track = node->parameterTrack(m_parameter);
    if (!keys.tracked) {
        // The step made the track (the first key of a parameter): going
        // back leaves the parameter as it was, without one.
        if (track)
            node->destroyParameterTrack(m_parameter);
        return;
    }
    if (!track)
        track = node->createParameterTrack(m_parameter);
    if (!track)
        return;
    const QList<Channel*>& own = track->channels();
    // Splines are matched to channels by position: with two saved and three channels, the third
    // gets a default Spline; saved ones beyond the channel count are ignored.
    for (int i = 0; i < own.size(); ++i)
        own.at(i)->setSpline(i < keys.channels.size() ? keys.channels.at(i) : Spline());
    track->updateChannels();
}

void TrackKeysUndo::undo() { apply(m_before); }
void TrackKeysUndo::redo() { apply(m_after); }

void TrackKeysUndo::endCapture()
{
    m_after = keysOf(m_address.toNode(), m_parameter);
}

bool TrackKeysUndo::isEmpty() const
{
    return m_before == m_after;
}

} // namespace krel
