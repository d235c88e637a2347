/*
 * Gathers the keyed parameters of the selection, edits their keys under undo, and remembers which
 * parameter the user chose. moveKey and removeKey pass their change as a function to
 * recordTrackEdit, which opens the capture, runs it and keeps or cancels the step by its result.
 * ChosenParameter stores only an identity, which resolve matches against a freshly read list.
 */
#include "plugins/viewport/keyed_parameters.h"

#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/parameters/channel.h"
#include "studio/parameters/parameter.h"
#include "studio/parameters/track.h"

#include <algorithm>
#include <cmath>

namespace krel {
namespace viewport {

QVector<KeyedParameter> selectedKeyedParameters()
{
    QVector<KeyedParameter> keyed;
    SelectionManager* selection = core::selection();
    if (!selection)
        return keyed;
    QVector<Node*> listed;
    for (Node* selected : selection->currentNodeSelection()) {
        if (!selected)
            continue;
        // A selected layer shows its render node's parameters above its own
        // in the parameter editor, where they are keyed: their keys belong
        // here as well, in the same order.
        QVector<Node*> owners;
        if (selected->attributes() & Node::LayerAttribute)
            if (Node* render = static_cast<Layer*>(selected)->renderNode(0))
                owners.append(render);
        owners.append(selected);
        for (Node* node : qAsConst(owners)) {
            // A render node can turn up both through its layer and as a selected node itself; it
            // keeps its first place and is listed once.
            if (listed.contains(node))
                continue;
            listed.append(node);
            const QHash<unsigned int, Track*> tracks = node->parameterTracks();
            QList<unsigned int> ids = tracks.keys();
            // A hash has no fixed key order; unsorted, the rows could change places between two
            // calls.
            std::sort(ids.begin(), ids.end());
            for (unsigned int id : ids) {
                const Track* track = tracks.value(id);
                if (!track || track->keyCount() == 0)
                    continue;
                QString name = node->parameterData(id, Parameter::NameRole).toString();
                if (name.isEmpty())
                    name = QString::number(id);
                keyed.append({node, id, node->name() + QStringLiteral(": ") + name});
            }
        }
    }
    return keyed;
}

QVector<double> keyFramesOf(const Track* track)
{
    QVector<double> frames;
    if (!track)
        return frames;
    for (const Channel* channel : track->channels())
        for (const SplinePoint& key : channel->points())
            frames.append(key.x);
    std::sort(frames.begin(), frames.end());
    // unique drops only neighbouring equals, hence the sort first: channels with keys at 5, 9 and
    // 1, 5 give 1, 5, 9.
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

namespace {

// Runs one edit of the track between the capture's start and end.
template <class Edit>
bool recordTrackEdit(Node* node, unsigned int parameter, const QString& name, Edit edit)
{
    Track* track = node ? node->parameterTrack(parameter) : nullptr;
    if (!track)
        return false;
    UndoManager* undo = UndoManager::current();
    // Opened before the edit and closed on both paths below. An edit may return false only if it
    // left the track unchanged, since its step is then cancelled. Without an undo manager the edit
    // is still made.
    if (undo)
        undo->startCapture(new TrackKeysUndo(node, parameter, name));
    const bool changed = edit(track);
    if (undo) {
        if (changed)
            undo->endCapture();
        else
            undo->cancelCapture();
    }
    return changed;
}

} // namespace

bool moveKey(Node* node, unsigned int parameter, double from, double to)
{
    // Rounded before the comparison, so moving a key from 10 to 10.3 counts as no move and records
    // nothing, while 10.6 moves it to 11.
    to = std::round(to);
    if (from == to)
        return false;
    return recordTrackEdit(node, parameter, QStringLiteral("Move Key"), [&](Track* track) {
        if (!track->frameHasKey(from))
            return false;
        // Each channel's key travels whole, with its interpolation on both
        // sides, its tangents and its locks: a retimed key keeps the curve
        // the user shaped. A channel without a key at the old frame gets
        // none at the new one; a key already at the new frame gives way.
        for (Channel* channel : track->channels()) {
            // The change is made on a copy, which replaces the channel's spline only once it is
            // complete.
            Spline moved = channel->spline();
            std::vector<SplinePoint>& keys = moved.points();
            const auto at = std::find_if(keys.begin(), keys.end(),
                                         [&](const SplinePoint& key) { return splineSameX(key.x, from); });
            if (at == keys.end())
                continue;
            // Copied out first, because erasing makes the iterator invalid.
            SplinePoint key = *at;
            keys.erase(at);
            key.x = to;
            // The moved key is already out of the list, so this can only take another key at the
            // target. With keys at 5, 10 and 20, moving 5 to 10 leaves the former 5 at 10, and 20.
            moved.removePointAtX(to);
            moved.insert(key);
            moved.recalculate();
            channel->setSpline(moved);
        }
        // Runs once, after the last channel has its new spline.
        track->updateChannels();
        return true;
    });
}

bool removeKey(Node* node, unsigned int parameter, double frame)
{
    return recordTrackEdit(node, parameter, QStringLiteral("Delete Key"), [&](Track* track) {
        // Tested first so that a miss cancels the capture instead of leaving an empty undo step.
        if (!track->frameHasKey(frame))
            return false;
        track->removeKeyAtFrame(frame);
        return true;
    });
}

// ---- ChosenParameter ----

ChosenParameter* ChosenParameter::instance()
{
    static ChosenParameter chosen;
    return &chosen;
}

bool ChosenParameter::isChosen(const KeyedParameter& parameter) const
{
    // Reads the id through the caller's node, never through m_node, which may point to a node that
    // is gone.
    return parameter.node && parameter.node == m_node && parameter.id == m_id
           && parameter.node->uniqueId() == m_nodeId;
}

void ChosenParameter::choose(const KeyedParameter& parameter)
{
    // Choosing the same parameter again emits nothing, so repeated presses in one row cause no
    // extra refresh.
    if (isChosen(parameter))
        return;
    m_node = parameter.node;
    m_nodeId = parameter.node ? parameter.node->uniqueId() : QUuid();
    m_id = parameter.id;
    // Emitted last, because listeners may call resolve at once and must find the new choice.
    emit chosen();
}

KeyedParameter ChosenParameter::resolve(const QVector<KeyedParameter>& keyed) const
{
    for (const KeyedParameter& parameter : keyed)
        if (isChosen(parameter))
            return parameter;
    // The stored choice is kept while it is not listed, so it applies again when its parameter
    // comes back. An empty list gives a null node.
    return keyed.isEmpty() ? KeyedParameter() : keyed.first();
}

} // namespace viewport
} // namespace krel
