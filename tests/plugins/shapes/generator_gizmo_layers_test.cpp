// The canvas handles of the generators laid out around a centre or on
// their point parameters: each kind's gizmo layer, laid out from a cache of
// the node's values, described handle by handle (kind of gizmo, parent,
// position, rotation, shown, tooltip, cursor) so that how the layers are
// built may change and what the canvas offers may not.

#include "shapes_fixture.h"

#include "plugins/shapes/generators/arc_generator_node.h"
#include "plugins/shapes/generators/ellipse_node.h"
#include "plugins/shapes/generators/gear_generator_node.h"
#include "plugins/shapes/generators/n_sided_node.h"
#include "plugins/shapes/generators/point_grid_node.h"
#include "plugins/shapes/generators/spiral_generator_node.h"
#include "plugins/shapes/generators/star_node.h"
#include "plugins/shapes/generators/torus_node.h"

#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/scene_node.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/node_gizmo_layer.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace krel::test {
using namespace krel::shapes;
namespace generator_gizmo_layers_test {

// Checks, from a table of generator kinds, that the handles a node offers on the canvas are
// exactly the expected ones, compared as lines of text. For each case a node is made and given its
// values, its layer is created and laid out, and each gizmo becomes one line; the table's lines
// come from a second function with the same format. The two formats must stay identical, or every
// case fails. Parents are written as positions in the layer's own list, so the order of the
// handles is checked too.
struct Case
{
    // Also becomes the last part of the test's name, so it must be unique in the table and use
    // only letters, digits and underscores.
    const char* name;
    QByteArray kind;
    // Values set on the node before its cache is made.
    std::vector<std::pair<unsigned int, QVariant>> values;
    // Written with its namespaces, as the class name in Qt's meta-object is.
    const char* layerClass;
    QStringList handles;
};

QString handleText(const QList<ToolGizmo*>& all, ToolGizmo* g)
{
    // The first match wins, so a gizmo that is both would count as a crosshair. No expected line
    // says "other", so an unknown type of gizmo fails its case.
    const char* kind = dynamic_cast<CrosshairGizmo*>(g) ? "crosshair"
                       : dynamic_cast<PointGizmo*>(g)   ? "point"
                                                        : "other";
    const QCursor cursor = g->cursor();
    // The parent is -1 when the gizmo has none or when it is not in the list. Each arg call fills
    // the lowest marker left, so the calls must keep the order of the markers.
    return QStringLiteral("%1 parent %2 at %3,%4 turned %5 %6 tip \"%7\" cursor %8")
        .arg(QString::fromLatin1(kind))
        .arg(all.indexOf(g->parentGizmo()))
        .arg(g->position().x, 0, 'g', 6)
        .arg(g->position().y, 0, 'g', 6)
        .arg(g->rotation(), 0, 'g', 6)
        .arg(g->visible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
        .arg(g->tooltip())
        .arg(int(cursor.shape()));
}

// When no layer can be made, the answer is a single line with the reason and className stays
// empty. The cases expect two or three handles, so the size check then fails and prints that line.
QStringList describe(const Case& c, QString* className)
{
    ensureShapesKinds();
    std::unique_ptr<Node> made(Node::makeKind(c.kind, true));
    auto* node = dynamic_cast<SceneNode*>(made.get());
    if (!node)
        return {QStringLiteral("no scene node")};
    for (const auto& [id, value] : c.values)
        node->setParameterValue(id, value);
    SceneNodeCache cache(node, nullptr);
    std::unique_ptr<NodeGizmoLayer> layer(node->createGizmoLayer(&cache));
    if (!layer)
        return {QStringLiteral("no layer")};
    *className = QString::fromLatin1(layer->metaObject()->className());
    // Positions and visibility are read only after this call, as it puts the gizmos where the
    // cached values say.
    layer->layoutGizmos();
    QStringList out;
    const QList<ToolGizmo*> all = layer->gizmos();
    for (ToolGizmo* g : all)
        out << handleText(all, g);
    // The layer goes first, while the cache and node it was made from still exist. No event loop
    // runs here, so objects released with deleteLater would linger; sending the deferred deletions
    // by hand removes them before the cache goes.
    layer.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it, a failure would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class GeneratorGizmoLayers : public ::testing::TestWithParam<Case>
{
};

TEST_P(GeneratorGizmoLayers, OfferTheirHandlesWhereTheValuesPutThem)
{
    const Case& c = GetParam();
    QString className;
    const QStringList got = describe(c, &className);
    EXPECT_EQ(className.toStdString(), std::string(c.layerClass));
    // This has to stop the test, unlike the class check before it: the loop below indexes both
    // lists with the same number.
    ASSERT_EQ(got.size(), c.handles.size()) << got.join(QLatin1Char('\n')).toStdString();
    for (int i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].toStdString(), c.handles[i].toStdString()) << "handle " << i;
}

QVariant at(double x, double y) { return QVariant::fromValue(point_d(x, y)); }

const int Arrow = int(Qt::ArrowCursor);
const int Horizontal = int(Qt::SizeHorCursor);
const int Vertical = int(Qt::SizeVerCursor);
// Without the program's icons the turning cursor is not found and the
// rotation handle keeps the arrow (the program's test sees the picture).
const int Turning = int(Qt::ArrowCursor);

// Numbers are formatted with six significant digits, as on the other side, so no tolerance is
// needed: M_PI / 2.0 reads 1.5708 in both.
QString handle(const char* kind, int parent, double x, double y, double turned, bool shown, const char* tip,
               int cursor)
{
    return QStringLiteral("%1 parent %2 at %3,%4 turned %5 %6 tip \"%7\" cursor %8")
        .arg(QString::fromLatin1(kind))
        .arg(parent)
        .arg(x, 0, 'g', 6)
        .arg(y, 0, 'g', 6)
        .arg(turned, 0, 'g', 6)
        .arg(shown ? QStringLiteral("shown") : QStringLiteral("hidden"))
        .arg(QString::fromUtf8(tip))
        .arg(cursor);
}

// Handles with parent 0 hang from the crosshair and are placed relative to it: the star's centre
// is (10, 20), yet its first radius handle is at (41, 0). The polygon's 90 degrees turn only the
// crosshair, to pi / 2, and its children keep their unturned places. The arc and point grid have
// no centre, so their points have no parent.
std::vector<Case> cases()
{
    // Star and gear handles sit on whole numbers, 40.5 giving 41 and 22.6 giving 23, while the
    // spiral keeps 15.5 and 60.25 and puts its first radius on the y axis. The circle and ellipse
    // cases share their radii and differ in mode: the circle uses 25 and hides the second handle,
    // still placed at 45, and the ellipse uses 70 and shows both.
    return {
        {"Star",
         StarNode::IdType,
         {{StarNode::CentreParameter, at(10, 20)},
          {StarNode::Radius1Parameter, 40.5},
          {StarNode::Radius2Parameter, 12.4}},
         "krel::shapes::StarLayer",
         {handle("crosshair", -1, 10, 20, 0, true, "Center", Arrow),
          handle("point", 0, 41, 0, 0, true, "Radius 1", Horizontal),
          handle("point", 0, 0, 12, 0, true, "Radius 2", Vertical)}},
        {"Gear",
         GearGeneratorNode::IdType,
         {{GearGeneratorNode::CentreParameter, at(-5, 7)},
          {GearGeneratorNode::Radius1Parameter, 30.0},
          {GearGeneratorNode::Radius2Parameter, 22.6}},
         "krel::shapes::GearLayer",
         {handle("crosshair", -1, -5, 7, 0, true, "Center", Arrow),
          handle("point", 0, 30, 0, 0, true, "Radius 1", Horizontal),
          handle("point", 0, 0, 23, 0, true, "Radius 2", Vertical)}},
        {"Spiral",
         SpiralGeneratorNode::IdType,
         {{SpiralGeneratorNode::CentreParameter, at(3, 4)},
          {SpiralGeneratorNode::Radius1Parameter, 15.5},
          {SpiralGeneratorNode::Radius2Parameter, 60.25}},
         "krel::shapes::SpiralLayer",
         {handle("crosshair", -1, 3, 4, 0, true, "", Arrow), handle("point", 0, 0, 15.5, 0, true, "", Arrow),
          handle("point", 0, 60.25, 0, 0, true, "", Arrow)}},
        {"Polygon",
         NSidedNode::IdType,
         {{NSidedNode::CentreParameter, at(1, 2)},
          {NSidedNode::RadiusParameter, 33.0},
          {NSidedNode::RotationParameter, 90.0}},
         "krel::shapes::NSidedLayer",
         {handle("crosshair", -1, 1, 2, M_PI / 2.0, true, "", Arrow),
          handle("point", 0, 33, 0, 0, true, "", Horizontal),
          handle("point", 0, 0, 50, 0, true, "", Turning)}},
        {"Circle",
         EllipseNode::IdType,
         {{EllipseNode::CentreParameter, at(8, 9)},
          {EllipseNode::ModeParameter, int(EllipseNode::CircleMode)},
          {EllipseNode::RadiusParameter, 25.0},
          {EllipseNode::WidthRadiusParameter, 70.0},
          {EllipseNode::HeightRadiusParameter, 45.0}},
         "krel::shapes::EllipseLayer",
         {handle("crosshair", -1, 8, 9, 0, true, "Position", Arrow),
          handle("point", 0, 25, 0, 0, true, "Radius", Horizontal),
          handle("point", 0, 0, 45, 0, false, "Radius", Vertical)}},
        {"Ellipse",
         EllipseNode::IdType,
         {{EllipseNode::CentreParameter, at(8, 9)},
          {EllipseNode::ModeParameter, int(EllipseNode::EllipseMode)},
          {EllipseNode::RadiusParameter, 25.0},
          {EllipseNode::WidthRadiusParameter, 70.0},
          {EllipseNode::HeightRadiusParameter, 45.0}},
         "krel::shapes::EllipseLayer",
         {handle("crosshair", -1, 8, 9, 0, true, "Position", Arrow),
          handle("point", 0, 70, 0, 0, true, "Radius", Horizontal),
          handle("point", 0, 0, 45, 0, true, "Radius", Vertical)}},
        {"Arc",
         ArcGeneratorNode::IdType,
         {{ArcGeneratorNode::PointAParameter, at(-15, 4)}, {ArcGeneratorNode::PointBParameter, at(30.5, -8)}},
         "krel::shapes::ArcLayer",
         {handle("point", -1, -15, 4, 0, true, "", Arrow), handle("point", -1, 30.5, -8, 0, true, "", Arrow)}},
        {"PointGrid",
         PointGridNode::IdType,
         {{PointGridNode::TopLeftParameter, at(2, 3)}, {PointGridNode::BottomRightParameter, at(90, 60)}},
         "krel::shapes::PointGridLayer",
         {handle("point", -1, 2, 3, 0, true, "", Arrow), handle("point", -1, 90, 60, 0, true, "", Arrow)}},
        {"Torus",
         TorusNode::IdType,
         {{TorusNode::CentreParameter, at(-2, -3)},
          {TorusNode::ModeParameter, int(TorusNode::EllipseMode)},
          {TorusNode::RadiusParameter, 25.0},
          {TorusNode::WidthRadiusParameter, 55.0},
          {TorusNode::HeightRadiusParameter, 35.0}},
         "krel::shapes::TorusLayer",
         {handle("crosshair", -1, -2, -3, 0, true, "", Arrow), handle("point", 0, 55, 0, 0, true, "", Horizontal),
          handle("point", 0, 0, 35, 0, true, "", Vertical)}},
    };
}

// The last argument names each test after its case instead of its index, so a single kind can be
// picked with a filter.
INSTANTIATE_TEST_SUITE_P(Kinds, GeneratorGizmoLayers, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace generator_gizmo_layers_test
} // namespace krel::test
