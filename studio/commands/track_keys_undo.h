#pragma once
// The keys of one parameter's track as one undo step: the keyframe buttons
// of the parameter rows and the key panels record their key edits with it.
// The before state is taken at construction, the after state by
// `endCapture`; the node is found again by address. A track that was not
// there on one side of the step is not there again when the step goes back
// to that side.
//
// Threading: GUI thread only.

#include "studio/graph/undo.h"
#include "studio/parameters/graph_address.h"

#include "kernel/geometry/spline.h"

#include <QString>
#include <QVector>

namespace krel {

class Node;

class TrackKeysUndo : public Undo
{
public:
    TrackKeysUndo(Node* node, unsigned int parameter, const QString& name);
    void undo() override;
    void redo() override;
    void endCapture() override;
    bool isEmpty() const override;

private:
    struct Keys
    {
        bool tracked = false;
        QVector<Spline> channels;

        bool operator==(const Keys& other) const
        {
            return tracked == other.tracked && channels == other.channels;
        }
    };

    static Keys keysOf(Node* node, unsigned int parameter);
    void apply(const Keys& keys) const;

    GraphAddress m_address;
    unsigned int m_parameter = 0;
    Keys m_before;
    Keys m_after;
};

} // namespace krel
