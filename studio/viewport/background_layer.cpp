/*
 * Paints the area behind the scene by filling it with a small prepared pixmap. A parameter change
 * goes through parameterUpdated into the private settings, then buildTile redraws the pixmap and
 * asks for a repaint, and paint repeats it over the mapped scene rectangle. paint does not build
 * the tile itself, so code that changes a setting has to call buildTile.
 */
#include "studio/viewport/background_layer.h"

#include "studio/core/core.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"

#include <QBrush>
#include <QPainter>
#include <QTransform>

#include <cmath>

namespace krel {

const QByteArray BackgroundLayer::TypeName = QByteArrayLiteral("krel.layer.background");

namespace {

const unsigned int kBackgroundDirty = 130;

// The ids have to agree with those in init and parameterUpdated. Null for an unknown id makes
// parameterData fall back to the base class.
const char* backgroundNameId(unsigned int id)
{
    switch (id) {
    case 0:
        return "krel.layer.background.mode";
    case 1:
        return "krel.layer.background.color_a";
    case 2:
        return "krel.layer.background.color_b";
    case 3:
        return "krel.layer.background.size";
    default:
        return nullptr;
    }
}

QColor premultipliedColor(const QVariant& value)
{
    Color c = value.value<Color>();
    c.premultiply();
    return QColor(c);
}

} // namespace

// These defaults also seed the parameters in init, so the values offered at the start are those
// the first tile is drawn with.
struct BackgroundLayer::Impl
{
    QPixmap tile;
    QColor colorA = QColor(200, 200, 200);
    QColor colorB = QColor(Qt::white);
    int mode = 0;
    int size = 40;
};

BackgroundLayer::BackgroundLayer(QObject* parent) : ViewportLayer(TypeName, parent), d(std::make_unique<Impl>()) {}
BackgroundLayer::~BackgroundLayer() = default;

void BackgroundLayer::init()
{
    ViewportLayer::init();
    addParameter(new OptionParameter(0, {QStringLiteral("Checkerboard"), QStringLiteral("Solid")}, d->mode,
                                     kBackgroundDirty));
    Color a;
    a.fromQColor(d->colorA);
    Color b;
    b.fromQColor(d->colorB);
    addParameter(new ColorParameter(1, a, kBackgroundDirty));
    addParameter(new ColorParameter(2, b, kBackgroundDirty));
    addParameter(IntegerParameter::createBoundedMin(3, d->size, 1, kBackgroundDirty));
    // Until this first build the tile is null and paint draws nothing.
    buildTile();
}

int BackgroundLayer::category() const { return 0; }

void BackgroundLayer::viewportSceneDidChange(Scene* scene, SceneCache* cache)
{
    ViewportLayer::viewportSceneDidChange(scene, cache);
    // Only the loss of the scene or its cache asks for a redraw here; changed bounds do so in
    // sceneBoundsDidChange.
    if (!scene || !cache)
        requestRedraw(bounds_i());
}

void BackgroundLayer::paint(QPainter* painter, row_accessor<unsigned char>, const trans_affine& transform,
                            const bounds_d&)
{
    const bounds_d mapped = transform.mapBounds(rootSceneBounds());
    // Empty bounds put the rectangle far outside the view.
    QRect area(-100000, -100000, 1, 1);
    if (mapped.isValid()) {
        // Rounding inwards leaves out pixels the scene covers only in part. A span from 10.2 to
        // 50.7 gives left 11 and right 50, so pixels 11 to 49 are filled.
        const int left = int(std::ceil(mapped.x1));
        const int top = int(std::ceil(mapped.y1));
        const int right = int(std::floor(mapped.x2));
        const int bottom = int(std::floor(mapped.y2));
        // A QRect made from two points includes both corners, hence the minus 1.
        area = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    }
    // Besides skipping a layer without a tile, this keeps a zero size away from the remainders
    // below.
    if (d->tile.isNull() || d->size <= 0)
        return;
    // With size 40, a left edge at 95 gives an offset of 15, and 15 plus two tiles is 95 again. A
    // left edge at -50 gives -10, and one tile back is -50.
    QBrush brush(d->tile);
    // C++ remainder follows the dividend's sign, which keeps a tile corner
    // on the rectangle's top-left pixel.
    brush.setTransform(QTransform::fromTranslate(area.left() % d->size, area.top() % d->size));
    painter->fillRect(area, brush);
}

QVariant BackgroundLayer::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        // Translated on each request and not stored, so the text comes from the translation in
        // force at that moment.
        if (const char* name = backgroundNameId(id))
            return translateString(QByteArray(name));
    }
    return ViewportLayer::parameterData(id, role);
}

void BackgroundLayer::parameterUpdated(unsigned int id, const QVariant& value)
{
    switch (id) {
    case 0:
        d->mode = value.toInt();
        break;
    case 1:
        d->colorA = premultipliedColor(value);
        break;
    case 2:
        d->colorB = premultipliedColor(value);
        break;
    case 3:
        d->size = value.toInt();
        break;
    default:
        // An id that is not one of this layer's changes nothing, so the rebuild is skipped.
        return;
    }
    buildTile();
}

void BackgroundLayer::sceneBoundsDidChange(const bounds_d&) { requestRedraw(bounds_i()); }

void BackgroundLayer::buildTile()
{
    // A size below 1 can only come from outside the parameter's minimum;
    // a 1-pixel tile keeps the brush valid.
    const int size = std::max(1, d->size);
    d->tile = QPixmap(size, size);
    // The first colour covers the whole tile; in solid mode that is already the result.
    d->tile.fill(d->colorA);
    if (d->mode == 0) {
        // Size 40 gives two 20-pixel squares of the second colour on one diagonal. An odd size
        // such as 41 also gives 20, leaving the last row and column in the first colour, and size
        // 1 gives no squares at all.
        const int h = size / 2;
        QPainter p(&d->tile);
        // With a pen, drawRect would add an outline and the squares would spill over their half of
        // the tile.
        p.setPen(Qt::NoPen);
        p.setBrush(QBrush(d->colorB, Qt::SolidPattern));
        p.drawRect(QRect(0, 0, h, h));
        p.drawRect(QRect(h, h, h, h));
    }
    // The painter's block has ended by now, so nothing is still drawing on the tile when a repaint
    // uses it.
    requestRedraw(bounds_i());
}

QPixmap BackgroundLayer::tile() const { return d->tile; }
QColor BackgroundLayer::colorA() const { return d->colorA; }
QColor BackgroundLayer::colorB() const { return d->colorB; }
int BackgroundLayer::mode() const { return d->mode; }
int BackgroundLayer::size() const { return d->size; }

} // namespace krel
