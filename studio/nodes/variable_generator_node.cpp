/*
 * Adds a named variable to the graphics a mask touches and lets a virtual hook fill it.
 * VariableSnippet owns the four option and text parameters, maps option indices to types and
 * component kinds, and reads them back from the cache; the node forwards its parameter calls to it
 * and falls back to its base class. Choosing a preset re-enters the node's setParameterValue for
 * the other three parameters. During a pass evaluateGraphic reads the cached choice and calls the
 * hook for that value type on each touched graphic.
 */
#include "studio/nodes/variable_generator_node.h"

#include "studio/core/core.h"
#include "studio/core/settings.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/node.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/string_parameter.h"

#include "kernel/graphic/graphic.h"

namespace krel {

namespace {

// Whether a variant holds an integer index at all (an option driven
// through its port may carry anything).
bool indexOf(const QVariant& value, int* index)
{
    // On failure `*index` keeps the caller's value. Text that spells a number, such as "2", also
    // converts.
    bool ok = false;
    const int i = value.toInt(&ok);
    if (ok)
        *index = i;
    return ok;
}

} // namespace

// ---- VariableSnippet ----

QVector<VariableInfo> VariableSnippet::presets()
{
    if (Settings* settings = core::settings())
        return settings->variablePresets();
    // Tools and tests run without settings; the list is fixed either way.
    return {
        {VariableDouble, PointComponent, QStringLiteral("thickness")},
        {VariableDouble, PointComponent, QStringLiteral("offset")},
        {VariableInt, PointComponent, QStringLiteral("decoration")},
        {VariableColor, PathComponent, QStringLiteral("color")},
    };
}

int VariableSnippet::typeIndex(VariableType type)
{
    switch (type) {
    case VariableDouble: return 0;
    case VariableInt: return 1;
    case VariableColor: return 2;
    default: return -1;
    }
}

int VariableSnippet::componentIndex(Component component)
{
    switch (component) {
    case PointComponent: return 0;
    case SpanComponent: return 1;
    case SegmentComponent: return 2;
    case PathComponent: return 3;
    default: return -1;
    }
}

// The order of the table must match typeIndex and the option texts in init. An index outside 0-2
// leaves `*type` untouched, which lets evaluateGraphic recognise a missing type by its sentinel.
bool VariableSnippet::typeForIndex(int index, VariableType* type)
{
    static const VariableType types[] = {VariableDouble, VariableInt, VariableColor};
    if (index < 0 || index > 2)
        return false;
    *type = types[index];
    return true;
}

// Unlike typeForIndex this has no failure result: an index outside 0-3 becomes points.
Component VariableSnippet::componentForIndex(int index)
{
    static const Component kinds[] = {PointComponent, SpanComponent, SegmentComponent, PathComponent};
    return (index < 0 || index > 3) ? PointComponent : kinds[index];
}

void VariableSnippet::init(const unsigned int& base, Node* node)
{
    if (!node)
        return;
    node->addParameter(new OptionParameter(
        base, translatedOptions("krel.plugin.node.create_variable.variable_types",
                                {QStringLiteral("Double"), QStringLiteral("Integer"), QStringLiteral("Color")}), 0, 0x40002, 1, DataOption));
    node->addParameter(
        new OptionParameter(base + 1, translatedOptions("krel.core.components_no_graphic",
                                          {QStringLiteral("Points"), QStringLiteral("Spans"),
                                           QStringLiteral("Segments"), QStringLiteral("Paths")}), 0, 0x82, 1, DataOption));
    node->addParameter(new StringParameter(base + 2, QString(), 0x82));
    // The heading takes option index 0, so preset i of the list sits at option index i + 1;
    // setParameterValue undoes this shift.
    QStringList names{QStringLiteral("Presets")};
    for (const VariableInfo& info : presets())
        names.append(info.name);
    node->addParameter(new OptionParameter(base + 3, names, 0, 0x82, 1, DataOption));
}

QVariant VariableSnippet::parameterData(const unsigned int& base, const unsigned int& id,
                                        Parameter::ParameterRole role, bool* handled)
{
    bool done = true;
    QVariant answer;
    if (role == Parameter::NameRole && id >= base && id <= base + 3) {
        // Indexed by the offset from `base`, in the order type, kind, name, presets; the range
        // test above keeps the index within 0-3.
        static const int texts[] = {44, 39, 36, 45};
        answer = translate(texts[id - base]);
    } else if ((role == Parameter::AnimatableRole || role == Parameter::ListedRole) && id == base + 3) {
        answer = false;
    } else if (role == Parameter::ViewFlagsRole && (id == base || id == base + 1)) {
        answer = 4;
    } else {
        done = false;
    }
    if (handled)
        *handled = done;
    return answer;
}

void VariableSnippet::setParameterValue(const unsigned int& base, const unsigned int& id, const QVariant& value,
                                        Node* node)
{
    if (!node || id != base + 3)
        return;
    int n = 0;
    if (!indexOf(value, &n))
        return;
    const QVector<VariableInfo> list = presets();
    // Index n equal to the size is still valid because of the heading. With the four fallback
    // presets, 4 picks "color" and 5 is ignored.
    if (n > list.size())
        return;
    if (n <= 0) {
        node->setParameterValue(base + 2, QString());
        return;
    }
    const VariableInfo& preset = list.at(n - 1);
    // These calls re-enter the node with ids other than base + 3, so the recursion ends there.
    // Setting the kind this way also lets a VirudiVariableGeneratorNode re-target its mask.
    node->setParameterValue(base + 2, preset.name);
    node->setParameterValue(base + 1, componentIndex(preset.component));
    node->setParameterValue(base, typeIndex(preset.type));
}

void VariableSnippet::populateData(const unsigned int& base, NodeCache* cache, VariableType& type,
                                   Component& component, QString& name)
{
    if (!cache)
        return;
    const QString cached = cache->stringValue(base + 2);
    if (!cached.isEmpty())
        name = cached;
    int index = -1;
    // The kind is overwritten whenever there is a cache, falling back to points for a value that
    // is not an integer; name and type are replaced only by usable values.
    component = indexOf(cache->value(base + 1), &index) ? componentForIndex(index) : PointComponent;
    if (indexOf(cache->value(base), &index))
        typeForIndex(index, &type);
}

// ---- VirudiVariableGeneratorNode ----

VirudiVariableGeneratorNode::VirudiVariableGeneratorNode(const QByteArray& type, int attributes)
    : MaskedVirudiModifierNode(type, attributes)
{
}

void VirudiVariableGeneratorNode::init()
{
    MaskedVirudiModifierNode::init();
    VariableSnippet::init(VariableTypeParameter, this);
}

QVariant VirudiVariableGeneratorNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    // The snippet answers just some roles of these ids. `handled` decides, not the validity of the
    // answer, so the remaining roles still reach the base class.
    if (id >= VariableTypeParameter && id <= PresetsParameter) {
        bool handled = false;
        const QVariant answer = VariableSnippet::parameterData(VariableTypeParameter, id, role, &handled);
        if (handled)
            return answer;
    }
    return MaskedVirudiModifierNode::parameterData(id, role);
}

bool VirudiVariableGeneratorNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    // For the presets id this sets name, kind and type before the preset index itself is stored
    // below; for other ids it does nothing.
    VariableSnippet::setParameterValue(VariableTypeParameter, id, value, this);
    int index = -1;
    // An index outside 0-3 must not reach componentForIndex here, since that would turn the mask
    // to points. The value is still passed on to the base class.
    if (id == ComponentParameter && indexOf(value, &index) && index >= 0 && index <= 3)
        if (MaskParameter* mask = maskParameter())
            mask->setType(VariableSnippet::componentForIndex(index));
    return MaskedVirudiModifierNode::setParameterValue(id, value);
}

// Goes through setParameterValue so that setting the kind also re-targets the mask parameter. A
// kind or type without an option is passed on as index -1; for the type, evaluateGraphic then
// creates no variable.
void VirudiVariableGeneratorNode::createVariable(const GraphicMask& mask, const QString& name, Component component,
                                                 VariableType type)
{
    setParameterValue(MaskParameterId, QVariant::fromValue(mask));
    setParameterValue(NameParameter, name);
    setParameterValue(ComponentParameter, VariableSnippet::componentIndex(component));
    setParameterValue(VariableTypeParameter, VariableSnippet::typeIndex(type));
}

void VirudiVariableGeneratorNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                                  GraphicMask& output, const EvaluationContext& context) const
{
    Q_UNUSED(output)
    Q_UNUSED(context)
    if (!graphic || !cache)
        return;
    // No valid type, no variable: the sentinel stays when the option holds
    // an index outside 0-2.
    auto type = VariableType(-1);
    Component component = PointComponent;
    QString name;
    VariableSnippet::populateData(VariableTypeParameter, cache, type, component, name);
    if (name.isEmpty() || VariableSnippet::typeIndex(type) < 0)
        return;
    // The mask's indices count components of its own kind, so a mask of another kind would address
    // the wrong entries; the graphic is left as it is.
    if (input.component != component)
        return;
    const std::string key = name.toStdString();
    for (const TouchedGraphic& touched : graphicsTouched(input, *graphic)) {
        Graphic* g = touched.graphic;
        // The value type and the enum value in the template arguments must agree with the hook's
        // parameter. The last argument is the default value, which is what the variable holds when
        // a hook is not overridden.
        switch (type) {
        case VariableDouble:
            evaluateDouble(g->variable<double, VariableDouble>(key, component, 0.0), component, g, input, cache);
            break;
        case VariableInt:
            evaluateInteger(g->variable<int, VariableInt>(key, component, 0), component, g, input, cache);
            break;
        case VariableColor:
            evaluateColor(g->variable<Color, VariableColor>(key, component, Color(0, 0, 0, 0, 1.0, Color::RGB)),
                          component, g, input, cache);
            break;
        default: break;
        }
    }
}

} // namespace krel
