/*
 * Turns a set of fill and stroke parameters into one Material value. init() seeds the parameters
 * from the default material, the panel or a loaded record changes them, and evaluate() reads their
 * cached values and writes the finished material to the output parameter. The material in
 * m_material travels a separate path: the stream methods and setMaterial() change or save it, and
 * the parameters do not follow it. The option lists depend on order, because their indices are
 * cast straight to the kernel's enums and back.
 */
#include "studio/nodes/material_node.h"

#include "studio/core/core.h"
#include "studio/core/settings.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/value_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/variant_value.h"
#include "studio/evaluation/node_cache.h"

namespace krel {

namespace {

// The application's current default material; the kernel's default when
// there is no application (tools, tests).
Material defaultMaterial()
{
    if (Settings* settings = core::settings())
        return settings->material();
    return Material();
}

// Labels stand in the numeric order of FillType: init() passes int(m.fill()) as the index and
// evaluate() casts the index back. The list serves both fill and stroke, so inserting a label in
// the middle would shift the later choices of both.
QStringList fillTypes()
{
    return {QStringLiteral("Color"), QStringLiteral("Gradient"), QStringLiteral("Pattern"), QStringLiteral("None")};
}

// One list serves two enums, the outer and the inner join, so its order has to fit both casts in
// evaluate().
QStringList joinTypes()
{
    return {QStringLiteral("Miter"), QStringLiteral("Bevel"), QStringLiteral("Round")};
}

OptionParameter* option(unsigned int id, const QStringList& options, int index, unsigned int dirty)
{
    return new OptionParameter(id, options, index, dirty, 1, DataOption);
}

} // namespace

const QByteArray MaterialNode::IdType = QByteArrayLiteral("krel.core.node.material");

MaterialNode::MaterialNode() : ParameterNode(IdType, 0), m_material(new Material)
{
    // Goes with the nodeVersion test in readFromStream(), which treats records numbered 1 or lower
    // as the older layout.
    setVersion(2);
}

MaterialNode::~MaterialNode() = default;

void MaterialNode::init()
{
    ParameterNode::init();
    // A copy taken once: a later change of the application's default reaches nodes initialised
    // afterwards, not the parameters made here.
    const Material m = defaultMaterial();
    const Stroke stroke = m.stroke();

    addParameter(option(FillTypeParameter, fillTypes(), int(m.fill()), 0x40082));
    addExposedParameter(new ColorParameter(FillColorParameter, m.fillColor(), 0x82));
    addParameter(new PatternParameter(FillPatternParameter, m.fillPattern(), 0x82));
    addParameter(new GradientParameter(FillGradientParameter, m.fillGradient(), 0x82));
    addParameter(new BoolParameter(CloseFillParameter, m.autoClose(), 0x82, 1, DataBool));
    addParameter(option(StrokeTypeParameter, fillTypes(), int(m.strokeFill()), 0x40082));
    addParameter(new ColorParameter(StrokeColorParameter, m.strokeColor(), 0x82));
    addParameter(new PatternParameter(StrokePatternParameter, m.strokePattern(), 0x82));
    addParameter(new GradientParameter(StrokeGradientParameter, m.strokeGradient(), 0x82));
    auto* thickness = new DoubleParameter(ThicknessParameter, QVariant(stroke.thickness()), 0x82, 1, DataDecimal);
    // Only the lower end is bounded here; offset and miter limit below get both ends.
    thickness->setMinimum(0.0);
    addExposedParameter(thickness);
    addParameter(option(EndCapParameter, {QStringLiteral("Butt"), QStringLiteral("Square"), QStringLiteral("Round")},
                        int(stroke.cap()), 0x82));
    addParameter(option(OuterJoinParameter, joinTypes(), int(stroke.outerJoin()), 0x82));
    addParameter(option(InnerJoinParameter, joinTypes(), int(stroke.innerJoin()), 0x82));
    // The stroke keeps its offset as a fraction and the parameter shows a percentage: 0.25 becomes
    // 25 here, and evaluate() divides by 100 again. The limits of -999 and 999 therefore stand for
    // -9.99 and 9.99 in the stroke.
    addParameter(DoubleParameter::createBounded(OffsetParameter, QVariant(stroke.offset() * 100.0), -999.0, 999.0,
                                                0x82));
    addParameter(DoubleParameter::createBounded(MiterLimitParameter, QVariant(stroke.miterLimit()), 0.0, 999.0,
                                                0x82));
    // Starts as a plain Material rather than the default one read above; evaluate() puts the real
    // result in the cache under this id.
    addOutputParameter(new MaterialParameter(OutputParameter, Material(), 0x82));
}

QVariant MaterialNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    // Answered here for every id, so the base class is never asked about this role: the output is
    // read-only and all inputs can be edited.
    if (role == Parameter::ReadOnlyRole)
        return id == OutputParameter;
    // Matches the factor of 100 that init() applies to the offset. Other ids fall through to the
    // base class.
    if (role == Parameter::UnitMaskRole && id == OffsetParameter)
        return int(Percent);
    if (role == Parameter::NameRole) {
        switch (id) {
        case FillColorParameter: return translateString("krel.core.node.material.fill_color");
        case FillGradientParameter: return QStringLiteral("Fill Gradient");
        case FillPatternParameter: return QStringLiteral("Fill Pattern");
        case FillTypeParameter: return QStringLiteral("Fill Type");
        case StrokeColorParameter: return translateString("krel.core.node.material.stroke_color");
        case StrokeGradientParameter: return QStringLiteral("Stroke Gradient");
        case StrokePatternParameter: return QStringLiteral("Stroke Pattern");
        case StrokeTypeParameter: return QStringLiteral("Stroke Type");
        case ThicknessParameter: return translateString("krel.core.node.material.thickness");
        case InnerJoinParameter: return translateString("krel.core.node.material.inner_join");
        case OuterJoinParameter: return translateString("krel.core.node.material.outer_join");
        case OffsetParameter: return QStringLiteral("Offset");
        case EndCapParameter: return QStringLiteral("End Cap");
        case MiterLimitParameter: return QStringLiteral("Miter Limit");
        case OutputParameter: return translateString("krel.core.node.material.output");
        case CloseFillParameter: return QStringLiteral("Close Fill");
        default: break;
        }
    }
    // Reached by the remaining roles, and by names of ids the switch does not list.
    return ParameterNode::parameterData(id, role);
}

void MaterialNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    // Starts from a fresh Material, so whatever is not set below keeps the constructor's value,
    // not that of m_material or the application's default.
    Material m;
    m.setFill(FillType(cache->value(FillTypeParameter).toInt()));
    m.setAutoClose(cache->value(CloseFillParameter).toBool());
    // The fill kind has to be set before this switch, which reads it back. Only the value
    // belonging to the chosen kind is copied: with a gradient fill, the colour and pattern
    // parameters keep their values but do not reach the material. None copies nothing.
    switch (m.fill()) {
    case ColorFill: m.setFillColor(variantAs(cache->value(FillColorParameter), Color())); break;
    case GradientFill: m.setFillGradient(variantAs(cache->value(FillGradientParameter), Gradient())); break;
    case PatternFill: m.setFillPattern(variantAs(cache->value(FillPatternParameter), Pattern())); break;
    default: break;
    }
    m.setStrokeFill(FillType(cache->value(StrokeTypeParameter).toInt()));
    switch (m.strokeFill()) {
    case ColorFill: m.setStrokeColor(variantAs(cache->value(StrokeColorParameter), Color())); break;
    case GradientFill: m.setStrokeGradient(variantAs(cache->value(StrokeGradientParameter), Gradient())); break;
    case PatternFill: m.setStrokePattern(variantAs(cache->value(StrokePatternParameter), Pattern())); break;
    default: break;
    }
    // A copy of the stroke: the setters below change nothing in the material until setStroke()
    // puts it back.
    Stroke stroke = m.stroke();
    stroke.setThickness(cache->value(ThicknessParameter).toDouble());
    // Percentage back to fraction: 50 becomes 0.5.
    stroke.setOffset(cache->value(OffsetParameter).toDouble() / 100.0);
    stroke.setCap(Stroke::StrokeCapType(cache->value(EndCapParameter).toInt()));
    stroke.setInnerJoin(Stroke::StrokeInnerJoinType(cache->value(InnerJoinParameter).toInt()));
    stroke.setOuterJoin(Stroke::StrokeOuterJoinType(cache->value(OuterJoinParameter).toInt()));
    stroke.setMiterLimit(cache->value(MiterLimitParameter).toDouble());
    m.setStroke(stroke);
    cache->setValue(OutputParameter, QVariant::fromValue(m));
}

void MaterialNode::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    // The node's own record comes first and the material after it, the order in which
    // writeToStream() writes them. Changing one side alone would misread everything that follows.
    ParameterNode::readFromStream(stream, info);
    Material stored;
    stream >> stored;
    // A record that fails or ends early leaves m_material as it was and adds no parameter, though
    // the base class part has already been read by then.
    if (stream.status() != QDataStream::Ok)
        return;
    *m_material = stored;
    // Records of version 1 predate the auto-close switch; the stored
    // material carries it. A record that has the parameter keeps its own.
    if (info.nodeVersion <= 1 && !parameter(CloseFillParameter))
        addParameter(new BoolParameter(CloseFillParameter, stored.autoClose(), 0x82, 1, DataBool));
}

void MaterialNode::writeToStream(QDataStream& stream, const WriteInfo& info)
{
    // Must stay in step with readFromStream(): base record, then material. The stored material is
    // written, not the one evaluate() builds.
    ParameterNode::writeToStream(stream, info);
    stream << *m_material;
}

Material MaterialNode::material() const
{
    return *m_material;
}

void MaterialNode::setMaterial(const Material& material)
{
    *m_material = material;
    // Sent after the assignment, so a listener that calls material() gets the new value. The
    // pointer refers to the node's own material, not a copy. No parameter is changed here.
    dispatchEvent(MaterialChanged, m_material.get(), nullptr);
}

} // namespace krel
