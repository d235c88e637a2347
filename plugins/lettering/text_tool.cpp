#include "plugins/lettering/text_tool.h"

#include "plugins/lettering/text_node.h"

#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/graph/node.h"
#include "studio/parameter_views/font_parameter_view.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/parameters/string_parameter.h"
#include "studio/viewport/viewport_controller.h"

#include <cmath>

namespace krel {
namespace lettering {

namespace {

// Every tool parameter is pushed into the nodes when it changes.
constexpr unsigned int TextToolDirtyFlags = 0x82;
// Selection-layer features while the tool is active.
constexpr unsigned int TextToolSelectionFeatures = 0x204000;
// The alignment buttons show their icons only.
constexpr int TextToolIconsOnly = 4;
// The font view puts all its controls in one row, as in a tool bar.
constexpr int TextToolFontInOneRow = 2;

} // namespace

const QByteArray TextTool::TypeName = QByteArrayLiteral("krel.plugin.tool.text");

TextTool::TextTool() : NodeTool(TypeName, TextNode::IdType, 1)
{
    setKeyTriggersMouseMove(true);
    setSelectionLayerFeatures(TextToolSelectionFeatures);
    setUseContinuousSnapping(true);
    setSelectionMode(SelectCreated);
    setHint(QStringLiteral("Click and drag to draw shape."));
    addParameter(new StringParameter(FontParameter, QString(), TextToolDirtyFlags));
    addParameter(new OptionParameter(HorizontalParameter, translateStringList("krel.plugin.tool.text.h-alignment"), 0,
                                     TextToolDirtyFlags));
    addParameter(new OptionParameter(VerticalParameter, translateStringList("krel.plugin.tool.text.v-alignment"), 0,
                                     TextToolDirtyFlags));
}

ToolInformation TextTool::info()
{
    ToolInformation info;
    info.id = TypeName;
    info.factory = [] { return new TextTool(); };
    return info;
}

int TextTool::mouseDown(const ToolContext& context)
{
    startTool();
    // The base hides the viewport's gizmos while a drawing starts; its
    // release shows them again.
    NodeTool::mouseDown(context);
    const Values values = {
        {TextNode::PositionParameter, QVariant::fromValue(context.scenePosition)},
        {TextNode::FontParameter, parameterValue(FontParameter)},
        {TextNode::HorizontalAlignmentParameter, parameterValue(HorizontalParameter)},
        {TextNode::VerticalAlignmentParameter, parameterValue(VerticalParameter)},
    };
    m_current = createNode(values);
    return 1;
}

int TextTool::mouseMove(const ToolContext& context)
{
    const double length = std::hypot(context.sceneDeltaFromPress.x, context.sceneDeltaFromPress.y);
    if (length > 0.0 && m_current && nodes().contains(m_current)) {
        m_current->setParameterValue(TextNode::FontSizeParameter, length);
        KrelCore* core = KrelCore::instance();
        if (context.viewport && core && core->gui())
            CreateToolFeedback(QStringLiteral("Font Size: "), context.viewport->convertAndLabel(length));
    }
    Tool::mouseMove(context);
    return 1;
}

int TextTool::mouseUp(const ToolContext& context)
{
    // A press without a drag places a text of the default size where it was
    // made. The base would take such a click for a copy of the last drawing
    // (or discard the fresh node), so the release is handed on as the end of
    // a drawing; the base reads the view distance only to tell the two
    // apart.
    ToolContext release = context;
    if (currentStep() == 0 && release.viewDeltaFromPress.x == 0.0 && release.viewDeltaFromPress.y == 0.0
        && m_current && nodes().contains(m_current))
        release.viewDeltaFromPress = point_d(1.0, 0.0);
    return NodeTool::mouseUp(release);
}

QVariant TextTool::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    using namespace krel::rows;
    static const ParameterRow rows[] = {
        {FontParameter, plain("Font")},
        {HorizontalParameter, plain("Horizontal"), 0, 0, TextToolIconsOnly},
        {VerticalParameter, plain("Vertical"), 0, 0, TextToolIconsOnly},
    };
    const QVariant answer = rowData(rows, id, role);
    return answer.isValid() ? answer : Tool::parameterData(id, role);
}

void TextTool::updateParameterValue(const unsigned int& id, const QVariant& value, Node* node)
{
    if (!node)
        return;
    switch (id) {
    case HorizontalParameter: node->setParameterValue(TextNode::HorizontalAlignmentParameter, value); break;
    case VerticalParameter: node->setParameterValue(TextNode::VerticalAlignmentParameter, value); break;
    case FontParameter: node->setParameterValue(TextNode::FontParameter, value); break;
    default: break;
    }
}

ParameterView* TextTool::createParameterView(const unsigned int& id, ParameterViewTarget target,
                                             AbstractParameterModel* model, int flags)
{
    if (id == FontParameter) {
        if (auto* font = dynamic_cast<StringParameter*>(parameter(FontParameter)))
            return new FontParameterView(this, font, TextToolFontInOneRow);
    }
    return AbstractParameterModel::createParameterView(id, target, model, flags);
}

} // namespace lettering
} // namespace krel
