/*
 * Draws a closed polygon whose corners are spaced evenly on a circle, and turns drags of its
 * handles back into parameters. evaluateGraphic and the layer agree on one frame: the centre gizmo
 * is turned by the same rotation as the corners, so the radius handle needs just a distance along
 * the x axis. A rotation drag depends on call order: interactionBegan records the angle at the
 * press, and each later handleDragged call adds the whole sweep since then.
 */
#include "plugins/shapes/generators/n_sided_node.h"

#include "plugins/shapes/generators/generator_budget.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"

#include <QCursor>
#include <QPixmap>

#include <cmath>

namespace krel::shapes {

const QByteArray NSidedNode::IdType = QByteArrayLiteral("krel.plugin.node.n_sided");

namespace {

constexpr ParameterRow NSidedSheet[] = {
    {NSidedNode::CentreParameter, kindKey(".center"), LengthUnits},
    {NSidedNode::RadiusParameter, kindKey(".radius"), LengthUnits},
    {NSidedNode::SidesParameter, kindKey(".sides")},
    {NSidedNode::CountParameter, common(CommonSubdivisions)},
    {NSidedNode::RotationParameter, kindKey(".rotation"), AngleUnits},
};

} // namespace

NSidedNode::NSidedNode() : SheetGeneratorNode(IdType, NSidedSheet) {}

void NSidedNode::addOwnParameters()
{
    addParameter(new PointDParameter(CentreParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new DoubleParameter(RadiusParameter, 50, ValueDirtyFlags));
    addParameter(new DoubleParameter(RotationParameter, 0, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(SidesParameter, 5, 3, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(CountParameter, 1, 1, ValueDirtyFlags));
}

void NSidedNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext&) const
{
    const point_d c = cache->pointValue(CentreParameter);
    const double r = cache->doubleValue(RadiusParameter);
    const double rho = cache->doubleValue(RotationParameter) * M_PI / 180.0;
    const int sides = cache->integerValue(SidesParameter);
    const std::uint16_t count = generatorCount16(cache->value(CountParameter));
    // Raising sides to at least 1 keeps a negative number from turning into a huge unsigned one.
    if (!withinGeneratorBudget(std::uint64_t(std::max(sides, 1)) * std::max<std::uint64_t>(count, 1), IdType))
        return;

    GraphicBuilder builder(graphic);
    builder.startGraphic();
    builder.moveTo(point_d(c.x + r * std::cos(rho), c.y + r * std::sin(rho)));
    for (int h = 1; h < sides; ++h) {
        // With 5 sides, corner h sits at h * 72 degrees plus the rotation; corner 0 is the moveTo
        // above, so the loop starts at 1.
        const double a = h * 2.0 * M_PI / sides + rho;
        builder.lineTo(point_d(c.x + r * std::cos(a), c.y + r * std::sin(a)), count);
    }
    // The last side returns to corner 0 and is subdivided like the others.
    builder.lineToIndex(0, count);
    builder.endGraphic();
    graphic->recalculate();
}

NodeGizmoLayer* NSidedNode::createGizmoLayer(SceneNodeCache* cache)
{
    return new NSidedLayer(cache);
}

NSidedLayer::NSidedLayer(SceneNodeCache* cache) : CentreHandlesLayer(cache, NSidedNode::CentreParameter)
{
    radius = addHandle();
    radius->setCursor(QCursor(Qt::SizeHorCursor));
    rotation = addHandle();
    // Without this icon the handle keeps the cursor it had. The hot spot (16, 16) is the middle of
    // the 32 by 32 cursor.
    const QPixmap icon = createPixmapIcon(QByteArrayLiteral("krel.core.cursor.rotate"), QSize());
    if (!icon.isNull())
        rotation->setCursor(QCursor(icon.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation), 16, 16));
}

void NSidedLayer::layoutHandles(SceneNodeCache& values)
{
    centre->setRotation(values.doubleValue(NSidedNode::RotationParameter) * M_PI / 180.0);
    radius->setPosition(point_d(values.doubleValue(NSidedNode::RadiusParameter), 0.0));
    // The distance is fixed, so this handle stays put when the radius changes.
    rotation->setPosition(point_d(0.0, 50.0));
}

void NSidedLayer::interactionBegan(ToolGizmo* gizmo)
{
    CentreHandlesLayer::interactionBegan(gizmo);
    if (gizmo == rotation && cache())
        m_rotationAtPress = cache()->doubleValue(NSidedNode::RotationParameter);
}

void NSidedLayer::handleDragged(SceneNodeCache& values, ToolGizmo* handle, GizmoMouseEvent& event)
{
    if (handle == radius) {
        // Only the part along the handle's own axis counts, and past the centre it is negative.
        const double x = event.parentPosition().x;
        values.setNodeValue(NSidedNode::RadiusParameter, x);
        CreateToolFeedback(QStringLiteral("Radius: ") + QString::number(x, 'g', 6));
    } else if (handle == rotation) {
        // Both offsets are whole units from the centre: a press that has
        // not moved a whole unit turns nothing.
        const point_d c = centre->position();
        // Brings the press into the coordinates that scenePosition uses, so that both offsets from
        // c can be compared.
        const point_d press = gizmoLayerTransform().inverted().map(event.layerPositionStart());
        const point_d now = event.scenePosition();
        const double px = std::trunc(press.x - c.x), py = std::trunc(press.y - c.y);
        const double nx = std::trunc(now.x - c.x), ny = std::trunc(now.y - c.y);
        if (px == nx && py == ny)
            return;
        // Folded into (-180, 180]: the turn the pointer made, not its
        // angle's jump across the negative x axis.
        const double swept = std::remainder(std::atan2(ny, nx) - std::atan2(py, px), 2.0 * M_PI) * 180.0 / M_PI;
        // From a press at 170 degrees to a pointer at -170 the raw difference is -340, which folds
        // to 20; a rotation of 30 at the press becomes 50. Adding to the value at the press, not
        // the current one, keeps repeated events from piling up.
        values.setNodeValue(NSidedNode::RotationParameter, m_rotationAtPress + swept);
    }
}

} // namespace krel::shapes
