#pragma once
// What the dope sheet and the curve editor share: the keyed parameters of
// the selected nodes, the parameter the user chose among them, and the key
// edits, each one undo step made of the track's own edits (`TrackKeysUndo`).
//
// Threading: GUI thread only.

#include "studio/commands/track_keys_undo.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <QVector>

namespace krel {

class Node;
class Track;

namespace viewport {

struct KeyedParameter
{
    Node* node = nullptr;
    unsigned int id = 0;
    QString label;

    bool operator==(const KeyedParameter& other) const { return node == other.node && id == other.id; }
};

// The parameters with at least one key of the selected nodes, in selection
// order and by id within a node; a selected layer brings its render node's
// first, as the parameter editor shows them. Read afresh on every call, so
// it never holds a node the selection let go of.
QVector<KeyedParameter> selectedKeyedParameters();
// The frames that hold a key in any channel, ascending, each once.
QVector<double> keyFramesOf(const Track* track);

// Moves the keys at `from` to `to` (whole frames) and removes the keys at
// a frame, each recorded as one undo step. False when there was no key
// to change.
bool moveKey(Node* node, unsigned int parameter, double from, double to);
bool removeKey(Node* node, unsigned int parameter, double frame);

// The parameter the user last chose in either panel; the curve editor
// shows it while it stays keyed and selected, else the first keyed one.
class ChosenParameter : public QObject
{
    Q_OBJECT
public:
    static ChosenParameter* instance();
    void choose(const KeyedParameter& parameter);
    // The chosen parameter when it is among `keyed`, else the first of them.
    KeyedParameter resolve(const QVector<KeyedParameter>& keyed) const;

signals:
    void chosen();

private:
    bool isChosen(const KeyedParameter& parameter) const;

    // The node by its address and its id: a node made later at the address
    // of one that went is another node, and is not chosen.
    Node* m_node = nullptr;
    QUuid m_nodeId;
    unsigned int m_id = 0;
};

} // namespace viewport
} // namespace krel
