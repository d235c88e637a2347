#pragma once
// Which components of the graphic of a data port a node works on. The mode
// decides how the effective mask is made at evaluation time; the value holds
// the mask as last stored. No channels.

#include "studio/parameters/parameter.h"

#include "kernel/geometry/component.h"
#include "kernel/graphic/graphic_mask.h"

namespace krel {

class Graphic;

class MaskParameter : public Parameter
{
public:
    enum MaskMode : qint32 {
        Custom = 0,   // the hand-picked custom mask
        Input = 1,    // the graphic's active selection
        None = 2,     // nothing
        All = 3,      // every component
        Embedded = 4, // the graphic's embedded mask of the parameter's name
    };

    MaskParameter();
    MaskParameter(const unsigned int& id, unsigned int portId, Component component, unsigned int dirty);
    ~MaskParameter() override;

    // Always reports a change, so that a re-submitted value re-evaluates the
    // node; in custom mode the value also becomes the custom mask.
    bool setValue(const QVariant& value) override;
    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;
    void copyFrom(Parameter& other) override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    // The setters that change the effective mask go through the model so
    // that the node re-evaluates; `setName` only stores.
    Component type() const;
    void setType(Component type);
    MaskMode maskMode() const;
    void setMaskMode(MaskMode mode);
    bool isInvert() const;
    void setIsInvert(bool invert);
    QString name() const;
    void setName(const QString& name);
    GraphicMask customMask() const;
    void setCustomMask(const GraphicMask& mask);
    unsigned int portId() const;

    // Adopts the selection a masked node finds when it is first connected.
    void initializeParameter(const GraphicMask& mask);
    // The effective mask for `graphic` (the mask argument is not consulted).
    GraphicMask initializeMask(const GraphicMask& mask, Graphic* graphic) const;

private:
    // Hands a value to the model (or, without one, stores it directly).
    void submit(const QVariant& value);
    GraphicMask currentMask() const;

    struct Fields;
    std::unique_ptr<Fields> m_fields;
};

// Files the entries a mask keeps under the null id (picked before the
// graphic had its id) under `id`, merged into an entry already there;
// entries that name a graphic, the top one or a child, keep their graphic.
void fileUnaddressedEntries(GraphicMask& mask, const GraphicId& id);
// The same for a mask that arrives through a connection, for `graphic`:
// a mask none of whose entries names a graphic of this hierarchy was made
// over another graphic, and its first entry is taken for the top graphic.
void fileConnectedMask(GraphicMask& mask, Graphic& graphic);

} // namespace krel
