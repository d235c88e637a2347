/*
 * Holds a mask value together with the selection state that decides how the effective mask is
 * made. Setters that affect the outcome change the state first and then pass a value through
 * `submit`, to the model or straight to `setValue`. `initializeParameter` derives the state from
 * an incoming mask, and `initializeMask` turns the state and a graphic into the mask to work on.
 * The two free functions settle which graphic a mask's entries belong to.
 */
#include "studio/parameters/mask_parameter.h"

#include "studio/parameters/variant_value.h"
#include "studio/parameters/abstract_parameter_model.h"

#include "kernel/graphic/graphic.h"

namespace krel {

namespace {

// Records from before this version carry only the component and the port.
const QVersionNumber FullMaskRecord(1, 2, 15);

} // namespace

// Copying and reading assign this struct as a whole, so a new field is copied without further work
// but has to be added to both stream methods by hand.
struct MaskParameter::Fields
{
    Component type = PointComponent;
    GraphicMask customMask;
    MaskMode mode = All;
    QString name;
    bool invert = false;
    unsigned int portId = 0;
};

MaskParameter::MaskParameter() : m_fields(new Fields) {}

MaskParameter::MaskParameter(const unsigned int& id, unsigned int portId, Component component,
                             unsigned int dirty)
    : Parameter(id, QVariant(), dirty, 0, DataMask), m_fields(new Fields)
{
    // The stored mask is marked custom, yet the parameter's own mode stays `All`, so
    // `initializeMask` fills a mask for the graphic instead of using this value.
    GraphicMask mask(component);
    mask.maskMode = GraphicMask::CustomMask;
    storeValue(QVariant::fromValue(mask));
    m_fields->type = component;
    m_fields->portId = portId;
}

MaskParameter::~MaskParameter() = default;

GraphicMask MaskParameter::currentMask() const
{
    return variantAs(value(), GraphicMask());
}

bool MaskParameter::setValue(const QVariant& value)
{
    Parameter::setValue(value);
    if (m_fields->mode == Custom)
        m_fields->customMask = variantAs(value, GraphicMask());
    return true;
}

unsigned int MaskParameter::memoryUsage() const
{
    return Parameter::memoryUsage() + variantMemoryUsage<GraphicMask>(value()) + 96;
}

unsigned int MaskParameter::valueMemoryUsage(const QVariant& value) const
{
    return variantMemoryUsage<GraphicMask>(value) + 16;
}

void MaskParameter::copyFrom(Parameter& other)
{
    Parameter::copyFrom(other);
    // The whole selection state: cloned and undone masked nodes keep the
    // user's choice of mode, custom mask, name and inversion.
    if (auto* o = dynamic_cast<MaskParameter*>(&other))
        *m_fields = *o->m_fields;
}

void MaskParameter::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    Parameter::readFromStream(stream, version);
    qint32 type = 0;
    qint32 portId = 0;
    stream >> type >> portId;
    if (stream.status() != QDataStream::Ok)
        return;
    // Replaces the held state only after every read has succeeded. A record of version 1.2.14 ends
    // after the port, so the other fields keep their defaults: mode `All`, no inversion, no name.
    Fields fields;
    fields.type = Component(type);
    fields.portId = unsigned(portId);
    if (version >= FullMaskRecord) {
        qint32 mode = All;
        stream >> fields.customMask >> fields.invert >> fields.name >> mode;
        if (stream.status() != QDataStream::Ok)
            return;
        fields.mode = MaskMode(mode);
    }
    *m_fields = fields;
}

void MaskParameter::writeToStream(QDataStream& stream)
{
    Parameter::writeToStream(stream);
    stream << qint32(m_fields->type) << qint32(m_fields->portId) << m_fields->customMask << m_fields->invert
           << m_fields->name << qint32(m_fields->mode);
}

void MaskParameter::submit(const QVariant& value)
{
    if (AbstractParameterModel* m = model())
        m->setParameterValue(id(), value);
    else
        setValue(value);
}

Component MaskParameter::type() const
{
    return m_fields->type;
}

void MaskParameter::setType(Component type)
{
    noteChange();
    m_fields->type = type;
    // This is a copy of the stored mask, so the new component reaches the value only through
    // `submit`. The entries are kept.
    GraphicMask mask = currentMask();
    mask.component = type;
    submit(QVariant::fromValue(mask));
}

MaskParameter::MaskMode MaskParameter::maskMode() const
{
    return m_fields->mode;
}

void MaskParameter::setMaskMode(MaskMode mode)
{
    // The mode is set before the value goes out because `setValue` looks at it: a value arriving
    // there in `Custom` mode also becomes the custom mask.
    noteChange();
    m_fields->mode = mode;
    submit(value());
}

bool MaskParameter::isInvert() const
{
    return m_fields->invert;
}

void MaskParameter::setIsInvert(bool invert)
{
    noteChange();
    m_fields->invert = invert;
    submit(value());
}

QString MaskParameter::name() const
{
    return m_fields->name;
}

void MaskParameter::setName(const QString& name)
{
    noteChange();
    m_fields->name = name;
}

GraphicMask MaskParameter::customMask() const
{
    return m_fields->customMask;
}

void MaskParameter::setCustomMask(const GraphicMask& mask)
{
    noteChange();
    // Stored here as well as submitted, since `setValue` takes over the custom mask only in
    // `Custom` mode.
    m_fields->customMask = mask;
    submit(QVariant::fromValue(mask));
}

unsigned int MaskParameter::portId() const
{
    return m_fields->portId;
}

void MaskParameter::initializeParameter(const GraphicMask& mask)
{
    if (mask.hasSelection()) {
        switch (mask.maskMode) {
        case GraphicMask::CustomMask:
            setCustomMask(mask);
            m_fields->mode = Custom;
            break;
        case GraphicMask::ActiveSelectionMask:
        case GraphicMask::NoneMask:
        case GraphicMask::AllMask:
            // The cast carries the number over unchanged, so both enumerations must agree on the
            // numbers of these three modes.
            m_fields->mode = MaskMode(mask.maskMode);
            break;
        case GraphicMask::NamedMask:
            m_fields->name = QString::fromStdString(mask.name);
            m_fields->mode = Embedded;
            break;
        default:
            break;
        }
    } else {
        // A mask without a selection makes the node work on the whole graphic, whatever mode the
        // mask itself names.
        m_fields->mode = All;
    }
    setValue(QVariant::fromValue(mask));
}

GraphicMask MaskParameter::initializeMask(const GraphicMask& mask, Graphic* graphic) const
{
    Q_UNUSED(mask)
    GraphicMask result(m_fields->type);
    // `Input` and `Embedded` need a graphic and without one leave the mask as constructed; `None`
    // leaves it so through the default case.
    switch (m_fields->mode) {
    case Custom:
        result = m_fields->customMask;
        break;
    case Input:
        if (graphic)
            result = graphic->activeSelection();
        break;
    case All:
        result.fill(graphic, true);
        break;
    case Embedded:
        if (graphic)
            graphic->mask(m_fields->name.toStdString(), m_fields->type, &result);
        break;
    default:
        break;
    }
    // A mask picked before the graphic had its id keeps its entries under
    // the null id; they must name the graphic before inverting, or the
    // inversion would treat them as another graphic's entries. Entries of
    // a child graphic stay with the child.
    if (graphic)
        fileUnaddressedEntries(result, graphic->graphicId());
    // `All` and `None` are inverted by meaning, to nothing and to everything; the other modes flip
    // their entries against the graphic.
    if (m_fields->invert) {
        if (m_fields->mode == All)
            result.clear();
        else if (m_fields->mode == None)
            result.fill(graphic, true);
        else
            result.invert(graphic);
    }
    return result;
}

void fileUnaddressedEntries(GraphicMask& mask, const GraphicId& id)
{
    // With a null `id` the search below would choose an unaddressed entry as the target and then
    // merge it into itself and erase it.
    if (id.isNull())
        return;
    // An index equal to the size means that no entry carries `id` yet. The mark stays valid
    // because nothing is erased before a target exists.
    std::size_t named = mask.masks.size();
    for (std::size_t i = 0; i < mask.masks.size(); ++i)
        if (mask.masks[i].graphicId == id) {
            named = i;
            break;
        }
    // After an erase `i` stays, as the next entry has moved into its slot. For entries [null,
    // child, id] the target is 2: entry 0 is merged into it and erased, and the target drops to 1.
    // For [null, child, null] the first entry takes `id` and the last is merged into it.
    for (std::size_t i = 0; i < mask.masks.size();) {
        if (!mask.masks[i].graphicId.isNull()) {
            ++i;
            continue;
        }
        if (named == mask.masks.size()) {
            mask.masks[i].graphicId = id;
            named = i;
            ++i;
            continue;
        }
        mask.masks[named].merge(mask.masks[i], ComponentMask::Add);
        mask.masks.erase(mask.masks.begin() + std::ptrdiff_t(i));
        if (named > i)
            --named;
    }
}

void fileConnectedMask(GraphicMask& mask, Graphic& graphic)
{
    const GraphicId top = graphic.graphicId();
    fileUnaddressedEntries(mask, top);
    // One entry that names a graphic found here is enough to leave the rest alone. Otherwise only
    // the first entry is renamed, and later ones keep their ids.
    for (const ComponentMask& entry : mask.masks) {
        Graphic* named = nullptr;
        if (graphic.graphicForGraphicId(entry.graphicId, &named) && named)
            return;
    }
    if (!mask.masks.empty())
        mask.masks.front().graphicId = top;
}

} // namespace krel
