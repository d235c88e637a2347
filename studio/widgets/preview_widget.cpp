/*
 * Shows an editable page preview in which the size, unit, raster flag, alignment and colour are
 * plain state that paintEvent draws. Whatever changes the page's shape, the artwork's look or the
 * widget's size goes through updateRect, which computes the page rectangle, places the fields,
 * rebuilds the dimension path and the nine anchors, and then renders the artwork into m_raster.
 * paintEvent only reads these results, so they must be current before a repaint. User input,
 * through the fields, the swap button or an anchor press, emits previewEdited, while the setters
 * called from code do not.
 */
#include "studio/widgets/preview_widget.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"
#include "kernel/render/graphic_renderer.h"
#include "studio/core/core.h"
#include "studio/core/settings.h"
#include "studio/document/scene.h"
#include "studio/widgets/krel_spin_box.h"

#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace krel {

namespace {

constexpr double FieldRangeMax = 16384.0;

// A size the layout can divide by.
double layoutExtent(double value)
{
    // Zero, negative, infinite and NaN sizes become 1, because updateRect divides by the result.
    // The stored scene size is left as it was.
    return std::isfinite(value) && value > 0.0 ? value : 1.0;
}

Color portColor(bool raster)
{
    const QVariant value = applicationSetting(raster ? QByteArrayLiteral("krel.core.port.color.raster")
                                                     : QByteArrayLiteral("krel.core.port.color.vector"));
    // The setting may hold a colour or its text form. If neither gives a valid colour, the
    // default-constructed Color is returned.
    QColor qcolor = value.value<QColor>();
    if (!qcolor.isValid() && value.canConvert<QString>())
        qcolor = QColor(value.toString());
    Color color;
    if (qcolor.isValid())
        color.fromQColor(qcolor.toRgb());
    return color;
}

// Blends every covered pixel towards the premultiplied port colour; bytes
// 0, 1, 2 hold blue, green and red.
void recolour(Raster& raster, const Color& port)
{
    // Expects four bytes per pixel with premultiplied colour and alpha in byte 3. Alpha itself is
    // never changed, so the artwork keeps its shape and soft edges.
    const Color p = port.premultiplied();
    const double q = p.alpha();
    const double target[3] = {p.blue(), p.green(), p.red()};
    row_accessor<unsigned char>& rows = raster.buffer();
    for (unsigned int y = 0; y < raster.height(); ++y) {
        unsigned char* pixel = rows.row_ptr(int(y));
        for (unsigned int x = 0; x < raster.width(); ++x, pixel += 4) {
            // Skipping clear pixels also avoids the division by a zero alpha below.
            if (pixel[3] == 0) {
                pixel[0] = pixel[1] = pixel[2] = 0;
                continue;
            }
            const double a = pixel[3] / 255.0;
            for (int c = 0; c < 3; ++c) {
                // Colour is divided by alpha before blending and multiplied by it again
                // afterwards. In an opaque pixel, a byte of 101 blended with a half-opaque black
                // port colour gives 50.5, which is stored as 50.
                const double value = pixel[c] / 255.0 / a;
                const double blended = value + q * (target[c] - value);
                pixel[c] = static_cast<unsigned char>(std::clamp(std::trunc(blended * a * 255.0), 0.0, 255.0));
            }
        }
    }
}

} // namespace

const char* const PreviewWidget::ArtworkPath = ":/resources/preview-art.brvvg";

PreviewWidget::PreviewWidget()
    : m_color(1.0, 1.0, 1.0, 0.0, 1.0)
{
    QFile file(QString::fromLatin1(ArtworkPath));
    if (file.open(QIODevice::ReadOnly)) {
        QDataStream stream(&file);
        // The graphic is read into a local object and kept only if the whole read succeeded.
        // Otherwise m_graphic stays null, renderArtwork returns at once and the page is painted
        // without artwork.
        auto graphic = std::make_unique<Graphic>();
        stream >> *graphic;
        if (stream.status() == QDataStream::Ok)
            m_graphic = std::move(graphic);
    }

    auto makeField = [this] {
        auto* field = new CleanDoubleSpinBox(this);
        field->setDecimals(6);
        field->setRange(1.0, FieldRangeMax);
        field->setAlignment(Qt::AlignHCenter);
        field->setFixedSize(60, 22);
        field->setSuffix(UnitManager::unitSuffix(m_unit));
        // editingFinished comes from the user's Enter or a loss of focus, not from setValue, so
        // filling the fields from code does not run editComplete.
        connect(field, &QAbstractSpinBox::editingFinished, this, &PreviewWidget::editComplete);
        return field;
    };
    m_widthField = makeField();
    m_heightField = makeField();
    m_widthField->setValue(m_sceneSize.width);
    m_heightField->setValue(m_sceneSize.height);

    m_transpose = new QPushButton(this);
    m_transpose->setIcon(createIcon("krel.plugin.icon.transpose", QSize(24, 24)));
    m_transpose->setStyleSheet(QStringLiteral("border:0;"));
    m_transpose->setFlat(true);
    connect(m_transpose, &QPushButton::clicked, this, &PreviewWidget::transposeClicked);

    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Expanding);
    setMinimumSize(200, 200);
    setAttribute(Qt::WA_MouseTracking);
    setMouseTracking(true);
}

PreviewWidget::~PreviewWidget()
{
    // A field losing its focus while the children go would end its edit on
    // a half-destroyed preview.
    m_widthField->disconnect(this);
    m_heightField->disconnect(this);
    m_transpose->disconnect(this);
}

void PreviewWidget::setSceneSize(const size_base<double>& size)
{
    // The size is stored as given, while the fields limit what they show to 1 through
    // FieldRangeMax. The fields are reachable from outside, so their change signals are blocked
    // during the update.
    m_sceneSize = size;
    const QSignalBlocker blockWidth(m_widthField);
    const QSignalBlocker blockHeight(m_heightField);
    m_widthField->setValue(size.width);
    m_heightField->setValue(size.height);
    updateRect();
    update();
}

void PreviewWidget::setDpi(int dpi)
{
    m_dpi = dpi;
    // The unit stays; only its suffix is shown again.
    m_widthField->setSuffix(UnitManager::unitSuffix(m_unit));
    m_heightField->setSuffix(UnitManager::unitSuffix(m_unit));
}

void PreviewWidget::setUnit(Unit unit)
{
    // Both conversions must run before m_unit changes, since the fields still hold numbers in the
    // old unit.
    const double width = UnitManager::convertValue(m_widthField->value(), m_unit, unit, m_dpi);
    const double height = UnitManager::convertValue(m_heightField->value(), m_unit, unit, m_dpi);
    m_unit = unit;
    const QSignalBlocker blockWidth(m_widthField);
    const QSignalBlocker blockHeight(m_heightField);
    m_widthField->setSuffix(UnitManager::unitSuffix(unit));
    m_heightField->setSuffix(UnitManager::unitSuffix(unit));
    m_widthField->setValue(width);
    m_heightField->setValue(height);
    m_sceneSize = size_base<double>(width, height);
    update();
}

void PreviewWidget::setIsRaster(bool raster)
{
    m_isRaster = raster;
    // The artwork's resolution and its port colour both depend on the kind of scene, so it has to
    // be rendered again, not just repainted.
    updateRect();
    update();
}

void PreviewWidget::setAlignment(const SceneAlignment& alignment)
{
    m_alignment = alignment.type;
    update();
}

SceneAlignment PreviewWidget::alignment() const
{
    SceneAlignment result;
    result.type = m_alignment;
    return result;
}

void PreviewWidget::setColor(const Color& color)
{
    m_color = color;
    update();
}

void PreviewWidget::setTransparent(bool transparent)
{
    m_transparent = transparent;
    update();
}

void PreviewWidget::editComplete()
{
    // The size is stored before the signal, so a listener reading sceneSize() gets the new value.
    // page() and anchors() still describe the old layout until updateRect has run.
    m_sceneSize = size_base<double>(m_widthField->value(), m_heightField->value());
    emit previewEdited();
    updateRect();
    update();
}

void PreviewWidget::transposeClicked()
{
    // Both values are read before either is written, or the first write would lose one of them.
    // The blockers end with the inner scope, and the single editComplete call then reports the
    // swap as one edit.
    const double width = m_widthField->value();
    const double height = m_heightField->value();
    {
        const QSignalBlocker blockWidth(m_widthField);
        const QSignalBlocker blockHeight(m_heightField);
        m_widthField->setValue(height);
        m_heightField->setValue(width);
    }
    editComplete();
}

void PreviewWidget::updateRect()
{
    const int W = width();
    const int H = height();
    const double sw = layoutExtent(m_sceneSize.width);
    const double sh = layoutExtent(m_sceneSize.height);
    // The page takes the largest scale that leaves 160 pixels across and 62 down for the fields
    // and dimension lines. A 100 by 100 scene in a 360 by 360 widget gets min(200 / 100, 298 /
    // 100) = 2, so a 200 by 200 page with its top left corner at (119, 99).
    const double s = std::min(double(W - 160) / sw, double(H - 62) / sh);
    // At least one pixel each way, so that a very long scene keeps a page
    // and the raster look below never divides by an empty side.
    const int pw = std::max(1, int(std::clamp(std::trunc(s * sw), 0.0, 1e6)));
    // A 16384 by 1 scene in that same widget would be about 0.012 pixels high, which truncates to
    // 0 and is raised to 1.
    const int ph = std::max(1, int(std::clamp(std::trunc(s * sh), 0.0, 1e6)));
    const int ox = (W - 1) / 2 - (pw + 80) / 2;
    const int oy = (H - 1) / 2 - (ph + 61) / 2;
    const int L = 80 + ox;
    const int T = 50 + oy;
    // R and B are the last pixels inside the page, as in QRect, so the right and bottom anchors
    // lie on the page itself.
    const int R = L + pw - 1;
    const int B = T + ph - 1;
    m_page = QRect(L, T, pw, ph);

    // Each field is centred on its dimension line, which runs 40 pixels outside the page. These
    // offsets must match the path built below.
    m_widthField->move((L + R) / 2 - m_widthField->width() / 2, T - 40 - m_widthField->height() / 2);
    m_heightField->move(L - 40 - m_heightField->width() / 2, (T + B) / 2 - m_heightField->height() / 2);
    m_transpose->move(L - 52, T - 52);

    m_dimensions = QPainterPath();
    m_dimensions.moveTo(L, T - 6);
    m_dimensions.lineTo(L, T - 40);
    m_dimensions.lineTo(R, T - 40);
    m_dimensions.lineTo(R, T - 6);
    m_dimensions.moveTo(L - 6, T);
    m_dimensions.lineTo(L - 40, T);
    m_dimensions.lineTo(L - 40, B);
    m_dimensions.lineTo(L - 6, B);

    const int cx = (L + R) / 2;
    const int cy = (T + B) / 2;
    // The order is row by row from the top left, and an index here is the alignment value itself:
    // 0 is top left, 4 the centre, 8 bottom right. Reordering the list would change what stored
    // alignments mean.
    m_anchors = {QPoint(L, T), QPoint(cx, T), QPoint(R, T), QPoint(L, cy), QPoint(cx, cy),
                 QPoint(R, cy), QPoint(L, B), QPoint(cx, B), QPoint(R, B)};

    if (m_isRaster) {
        // The factor makes the shorter side one eighth of the longer page side and keeps the
        // page's ratio. A 200 by 100 page gives 2 / 8 = 0.25, so a raster of 50 by 25 pixels,
        // which paintEvent enlarges.
        const double f = std::max(double(pw) / ph, double(ph) / pw) / 8.0;
        renderArtwork(std::max(1, int(std::trunc(pw * f))), std::max(1, int(std::trunc(ph * f))), false);
    } else {
        renderArtwork(pw, ph, true);
    }
}

void PreviewWidget::renderArtwork(int width, int height, bool inset)
{
    if (!m_graphic)
        return;
    // A new, fully transparent raster replaces the old one each time, so an early return below
    // leaves an empty picture rather than a stale one.
    m_raster = std::make_unique<Raster>(unsigned(width), unsigned(height), RGBA8, Color(0.0, 0.0, 0.0, 0.0, 0.0));
    m_raster->setIsPremultiplied(true);
    const double margin = inset ? 3.0 : 0.0;
    const bounds_d target(margin, margin, width - margin, height - margin);
    const bounds_d G = m_graphic->boundsWithStroke();
    const double gw = G.x2 - G.x1;
    const double gh = G.y2 - G.y1;
    const double tw = target.x2 - target.x1;
    const double th = target.y2 - target.y1;
    // Written as negated comparisons so that NaN bounds are turned away along with empty ones.
    if (!(gw > 0.0) || !(gh > 0.0) || !(tw > 0.0) || !(th > 0.0))
        return;
    // The smaller ratio fits the whole artwork in. Artwork of 100 by 50 in a 194 by 194 target is
    // scaled by 1.94 to 194 by 97. The steps move its centre to the origin, scale it there, then
    // move it to the target's centre; another order would put it off centre.
    const double k = std::min(tw / gw, th / gh);
    trans_affine m = trans_affine::translation(-(G.x1 + G.x2) / 2.0, -(G.y1 + G.y2) / 2.0);
    m.multiply(trans_affine::scaling(k));
    m.multiply(trans_affine::translation((target.x1 + target.x2) / 2.0, (target.y1 + target.y2) / 2.0));
    GraphicRenderer renderer;
    renderer.setGamma(1.2);
    renderer.setScaleStrokes(true);
    renderer.render_pre(m_raster->buffer(), m_graphic.get(), m, target);
    recolour(*m_raster, portColor(m_isRaster));
}

int PreviewWidget::anchorAt(const QPoint& position) const
{
    for (int i = 0; i < m_anchors.size(); ++i) {
        const QPointF delta = QPointF(position - m_anchors.at(i));
        // The comparison is strict: 3 across and 2 down is about 3.6 and hits, exactly 4 misses.
        // Where anchors crowd together on a tiny page, the lowest index wins.
        if (std::hypot(delta.x(), delta.y()) < AnchorRadius)
            return i;
    }
    return -1;
}

void PreviewWidget::mousePressEvent(QMouseEvent* event)
{
    // A size field being typed into finishes its edit first.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    // Looked up only after the focus is cleared, because a finished edit runs updateRect and may
    // move the anchors.
    const int anchor = anchorAt(event->pos());
    if (anchor < 0)
        return;
    m_alignment = anchor;
    emit previewEdited();
    update();
}

void PreviewWidget::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking, switched on in the constructor, delivers moves without a pressed button, so
    // the cursor changes on mere hover.
    setCursor(anchorAt(event->pos()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PreviewWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateRect();
}

void PreviewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The settings may be null, so each use below has a fallback colour.
    Settings* settings = core::settings();
    if (m_color.alpha() < 1.0 || m_transparent)
        painter.fillRect(m_page, settings ? settings->alphaBackgroundBrush() : QBrush(Qt::lightGray));
    // A partly transparent colour is painted over the alpha background, so both fills run for an
    // alpha of 0.5. With m_transparent set, only the background shows.
    if (m_color.alpha() > 0.0 && !m_transparent)
        painter.fillRect(m_page, QColor(m_color));

    // Smoothing stays off so that the enlarged raster look keeps hard-edged blocks.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (m_raster) {
        const QImage image = m_raster->toQImage();
        if (m_isRaster) {
            // The raster look gets its 3 pixel border here, because it was rendered without a
            // margin. The vector look already has that margin inside its image.
            const QRectF into(m_page.left() + 3, m_page.top() + 3, m_page.width() - 6, m_page.height() - 6);
            painter.drawImage(into, image);
        } else {
            painter.drawImage(QRectF(m_page.left(), m_page.top(), m_page.width(), m_page.height()), image);
        }
    }

    painter.setPen(QColor(180, 180, 180));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(m_dimensions);

    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Window));
    for (const QPoint& anchor : qAsConst(m_anchors))
        painter.drawEllipse(QRect(anchor.x() - 4, anchor.y() - 4, 8, 8));

    // setAlignment stores any number, so the index is checked before use; one out of range draws
    // no marker.
    if (m_alignment >= 0 && m_alignment < m_anchors.size()) {
        // The translation is not undone, so anything drawn after the marker would be shifted too.
        painter.translate(m_anchors.at(m_alignment));
        painter.fillRect(QRect(0, -1, 12, 2), Qt::red);
        painter.fillRect(QRect(-1, 0, 2, 12), Qt::green);
        painter.setBrush(settings ? settings->accentColor() : QColor(Qt::blue));
        painter.drawEllipse(QRect(-3, -3, 6, 6));
    }
}

} // namespace krel
