#pragma once
// What the clone kinds share: the output named by the node, the point
// budget every clone output is checked against before anything is copied,
// and the composer that places the copies, either as children carrying
// their clone transform or merged into the output's own geometry.
//
// Matrices here are `trans_affine` products, in which the left factor is
// applied first.

#include "kernel/geometry/component.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/graphic/graphic_mask.h"
#include "kernel/paint/variable.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace krel {
class Graphic;
class IPreparingNode;
class Node;
class NodeCache;
class Port;
struct PreparedState;
} // namespace krel

namespace krel::shapes {

// What one copy of `source` costs against the budget: the points of its
// whole hierarchy, and at least 1, so that copies of an empty graphic are
// counted too.
std::uint64_t clonePointWeight(const Graphic& source);

// True when `copies` copies of a source of `weight` fit the point budget;
// otherwise logs the node's type id and answers false, and the node
// outputs its empty graphic.
bool withinCloneBudget(std::uint64_t copies, std::uint64_t weight, const QByteArray& typeId);

// The most copies of a source of `weight` points the budget allows.
std::uint64_t cloneCopyLimit(std::uint64_t weight);

// The clone source on the node's input port (an empty graphic when none
// arrived) and a new output named by the node's unique id with an empty
// child path; the caller owns the output.
const Graphic& cloneSourceOf(const NodeCache* cache, unsigned int port);
Graphic* newCloneOutput(const Node* node);

// The bounds of the graphic a clone node is first connected to (the
// `upstream` of its default connection), or null when no graphic or an
// empty one arrived; the clone kinds size their starting layout from it.
const bounds_d* connectedCloneBounds(const void* upstream);
// The middle of `b`: copies are placed by their centre, so the clone kinds
// start their pre-translation and positions there.
point_d cloneCentre(const bounds_d& b);
// The point variable `name` of a clone kind's point source that scales or
// turns each copy; null when no name is given or the source has none.
DoubleVariable* clonePointVariable(const Graphic& graphic, const QString& name);

// The selection a clone node's mask parameter `maskId` makes on `graphic`
// (the node's pass copy of the parameter decides the mode: the stored mask,
// the graphic's active selection, nothing, everything or a named mask). It
// is written back as the cache's value of the parameter, so that views show
// the effective selection, and answered in `component`s.
GraphicMask resolveCloneMask(const IPreparingNode* node, NodeCache* cache, unsigned int maskId, Graphic& graphic,
                             Component component);
// A pass copy of the node's mask parameter `maskId`.
std::shared_ptr<const PreparedState> prepareCloneMask(const Node* node, unsigned int maskId);
// What a clone node's mask starts as when `port` (the graphic the mask
// selects on) is first connected: the selection stored for the node at the
// other end when the application selects `component`s and that selection
// selects something, else everything. `forceComponent` also sets the
// component of a mask that falls back to everything. Then the node's base
// connection runs and the mask is set.
void adoptCloneMask(Node* node, Port* port, unsigned int maskId, Component component, bool forceComponent);

// Places copies of one source into an output. With merge off each copy is
// added as a child carrying its clone transform. With merge on the copies'
// geometry is appended to the output's own, in order; merging one copy at a
// time would measure the whole output again for every copy. The result is
// the one of merging copies in pairs of equal size (the carries of a binary
// counter), which takes each copy through the same identity remapping in
// every merge it joins as the later part; where that is sure to hold (no
// children, every span naming points of the source) the copies are instead
// appended as they come, each given the remappings its merges would have
// made, and the output is measured and traced once.
class CloneComposer
{
public:
    CloneComposer(const Graphic& source, Graphic& output, bool merge);
    ~CloneComposer();
    CloneComposer(const CloneComposer&) = delete;
    CloneComposer& operator=(const CloneComposer&) = delete;

    // Adds one copy placed by `transform`. With merge off it answers the
    // child it added; with merge on null.
    Graphic* add(const trans_affine& transform);
    // Completes the merge (if any) and rebuilds the output's bounds.
    void finish();

    // With merge on, after `finish`: how many paths each copy brought, in
    // the order of the copies.
    const std::vector<std::uint32_t>& pathsPerCopy() const { return m_pathsPerCopy; }

private:
    struct Pending;
    struct Appended {
        std::uint32_t firstPoint = 0;
        std::uint32_t firstSegment = 0;
    };
    void append(Graphic&& copy);
    void finishAppended();

    const Graphic& m_source;
    Graphic& m_output;
    bool m_merge = false;
    bool m_finished = false;
    std::vector<std::unique_ptr<Pending>> m_stack;
    std::vector<std::uint32_t> m_pathsPerCopy;
    // Appending: the output so far (the first copy itself until a second
    // comes) and where each copy's points and segments begin in it.
    bool m_append = false;
    std::unique_ptr<Graphic> m_appended;
    std::vector<Appended> m_copies;
};

} // namespace krel::shapes
