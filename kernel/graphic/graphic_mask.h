#pragma once
// A selection over a whole graphic hierarchy: at most one component mask per
// graphic, looked up by graphic id, all counting the component kind named by
// `component`. `filled` stands for "everything, also in graphics met later":
// lookups that add an entry while it is set start the entry selected.
//
// Lookups hand out the entry itself, valid until the next operation that
// adds or removes an entry. Every lookup creates what it misses, the const
// ones included, so even reading a shared mask is a write: a mask is used by
// one thread at a time.

#include "kernel/geometry/component.h"
#include "kernel/geometry/graphic_id.h"
#include "kernel/masks/component_mask.h"

#include <QDataStream>
#include <QMetaType>

#include <cstdint>
#include <string>
#include <vector>

namespace krel {

class Graphic;

class GraphicMask {
public:
    using MergeMode = ComponentMask::MergeMode;
    static constexpr MergeMode Add = ComponentMask::Add;
    static constexpr MergeMode Subtract = ComponentMask::Subtract;
    static constexpr MergeMode Toggle = ComponentMask::Toggle;
    static constexpr MergeMode Replace = ComponentMask::Replace;

    // How `initialize` rebuilds the selection on a graphic.
    enum MaskMode : std::int32_t {
        CustomMask = 0,       // the stored entries are the selection
        ActiveSelectionMask = 1,
        NoneMask = 2,
        AllMask = 3,
        NamedMask = 4,        // the graphic's named mask with this name and component
    };

    Component component = PointComponent;
    mutable std::vector<ComponentMask> masks;
    std::string name;
    std::int32_t maskMode = NoneMask;
    bool filled = false;

    GraphicMask() = default;
    explicit GraphicMask(Component c) : component(c) {}

    // The entry of the graphic (by `Graphic::graphicId`), added when missing;
    // a filled mask starts the new entry as 0..count, one past the last
    // component of the mask's kind.
    ComponentMask& maskForGraphic(const Graphic& graphic);
    ComponentMask& maskForGraphic(const Graphic* graphic);
    const ComponentMask& maskForGraphic(const Graphic& graphic) const;
    const ComponentMask& maskForGraphic(const Graphic* graphic) const;
    // The same by id; a filled mask starts a new entry as 0..100.
    ComponentMask& maskForGraphicId(const GraphicId& id);
    const ComponentMask& maskForGraphicId(const GraphicId& id) const;
    bool hasMaskForGraphicId(const GraphicId& id, ComponentMask* out) const;
    void appendMask(const ComponentMask& mask);

    void fill(bool select);
    void fill(Graphic* graphic, bool select);
    void fillIfEmpty(Graphic* graphic, bool select);
    void clear();
    void invert(Graphic* graphic);
    void invert(unsigned int last);
    void replaceGraphicId(const GraphicId& from, const GraphicId& to);
    void initialize(Graphic* graphic);
    void merge(const GraphicMask& other, MergeMode mode);

    bool hasSelection() const;
    std::uint32_t size() const;
    bool moreThanOne() const;
    bool firstSelected(unsigned int* index, GraphicId* id) const;
    std::uint32_t memoryUsage() const;

    // Entries, component and mode; `name` and `filled` are not compared.
    bool operator==(const GraphicMask& other) const;
    bool operator!=(const GraphicMask& other) const { return !(*this == other); }

    // This selection expressed in `target` components of the hierarchy of
    // `graphic`: points and spans are derived from every source kind,
    // graphics only from a select-all mask, segments and paths from none.
    GraphicMask converted(Graphic& graphic, Component target) const;
    // The same change in place; entries of graphics the walk does not reach
    // keep their indices, and converting to segments or paths only renames
    // the kind.
    void convert(Graphic& graphic, Component target);
    // Point and span selections of every graphic of the hierarchy grow by,
    // or shrink by, one span of connectivity; other kinds stay as they are.
    void grow(Graphic* graphic);
    void shrink(Graphic* graphic);

    // The number of components of the mask's kind in `graphic`.
    std::uint32_t componentCount(const Graphic& graphic) const;

private:
    ComponentMask& entryFor(const GraphicId& id, std::uint32_t filledLast) const;
};

// Record (no version): int32 entry count, the component mask records, the
// name as a QString, int32 component, bool filled, int32 mode. On a damaged
// record the mask is left unchanged and the stream status tells.
QDataStream& operator<<(QDataStream& s, const GraphicMask& mask);
QDataStream& operator>>(QDataStream& s, GraphicMask& mask);

} // namespace krel

Q_DECLARE_METATYPE(krel::GraphicMask)
