/*
 * Gives each kind of library value its storage, record format and icon on top of LibraryItem. The
 * colour, gradient, pattern and material setters store the value first, then renew the icon and
 * announce the change, so both steps work from the new value. Reading decodes into locals and
 * commits them only while the stream status is Ok, so a short or corrupt record leaves the old
 * value in place. Writing has to emit fields in exactly the order reading takes them, because
 * nothing in the record marks where a value starts. Colour, gradient and pattern pictures come
 * from swatchPixmap, while material and raster items build theirs separately.
 */
#include "studio/document/value_items.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"
#include "studio/core/logging.h"
#include "studio/core/qdrawing_utils.h"
#include "studio/parameters/event_code.h"
#include "studio/plugins/plugin_factory.h"

#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPen>

namespace krel {

const QByteArray ColorItem::TypeId = QByteArrayLiteral("krel.core.library.color");
const QByteArray GradientItem::TypeId = QByteArrayLiteral("krel.core.library.gradient");
const QByteArray PatternItem::TypeId = QByteArrayLiteral("krel.core.library.pattern");
const QByteArray MaterialItem::TypeId = QByteArrayLiteral("krel.core.library.material");
const QByteArray InternalGraphicItem::TypeId = QByteArrayLiteral("krel.core.library.internal_graphic");
const QByteArray ExternalRasterItem::TypeId = QByteArrayLiteral("krel.core.library.external_raster");

namespace {

// A pixmap of the rectangle's size with a swatch painted over it; null for
// an empty rectangle.
template <class Paint>
QPixmap swatchPixmap(const QRect& rect, Paint paint)
{
    // A pixmap without area is null and QPainter cannot begin on it, so paint is never called for
    // such a rectangle.
    if (rect.width() <= 0 || rect.height() <= 0)
        return QPixmap();
    QPixmap pixmap(rect.width(), rect.height());
    // A new QPixmap has undefined contents; without this fill, stray pixels would show through
    // translucent paints.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRectF(rect.left(), rect.top(), rect.width(), rect.height()));
    return pixmap;
}

} // namespace

// ---- colour ---------------------------------------------------------------------

ColorItem::ColorItem() : LibraryItem(TypeId) {}

ColorItem::ColorItem(const Color& color, const QString& name) : LibraryItem(name, TypeId), m_color(color) {}

ColorItem::~ColorItem() = default;

Color ColorItem::color() const { return m_color; }

void ColorItem::setColor(const Color& color)
{
    // The value goes in before updateIcon(), because generateIcon() paints from m_color.
    m_color = color;
    updateIcon();
    itemUpdated();
}

qint64 ColorItem::memoryUsage() const { return LibraryItem::memoryUsage() + 48; }

void ColorItem::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    LibraryItem::readFromStream(stream, version);
    Color c;
    qint32 format = 0;
    // The format travels as a plain 32-bit integer, matching the cast in writeToStream, and is
    // checked before it becomes an enum value.
    stream >> c.channels[0] >> c.channels[1] >> c.channels[2] >> c.channels[3] >> c.m_alpha >> format >> c.inherit;
    // This one check also covers the base fields: QDataStream keeps its first error until the
    // status is reset, so a failure in LibraryItem::readFromStream is still visible here.
    if (stream.status() != QDataStream::Ok)
        return;
    // A format no colour has would be read as if it were one of them.
    if (format < Color::RGB || format > Color::HSV) {
        // Marking the stream tells the caller that the record failed, as a bare return would look
        // like success. m_color is still the old colour at this point.
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    c.format = Color::ColorFormat(format);
    m_color = c;
}

void ColorItem::writeToStream(QDataStream& stream, int flags)
{
    LibraryItem::writeToStream(stream, flags);
    stream << m_color.channels[0] << m_color.channels[1] << m_color.channels[2] << m_color.channels[3]
           << m_color.m_alpha << qint32(m_color.format) << m_color.inherit;
}

QPixmap ColorItem::generateIcon(const QRect& rect) const
{
    const Color color = m_color;
    // Capturing by reference is fine because swatchPixmap runs the lambda before it returns.
    return swatchPixmap(rect, [&](QPainter* p, const QRectF& r) { QDrawingUtils::paintColorSwatch(p, r, color); });
}

// ---- gradient -----------------------------------------------------------------------

GradientItem::GradientItem() : LibraryItem(TypeId) {}

GradientItem::GradientItem(const Gradient& gradient, const QString& name)
    : LibraryItem(name, TypeId), m_gradient(gradient)
{
}

GradientItem::~GradientItem() = default;

Gradient GradientItem::gradient() const { return m_gradient; }

void GradientItem::setGradient(const Gradient& gradient)
{
    m_gradient = gradient;
    updateIcon();
    itemUpdated();
}

qint64 GradientItem::memoryUsage() const { return LibraryItem::memoryUsage() + m_gradient.memoryUsage(); }

void GradientItem::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    LibraryItem::readFromStream(stream, version);
    if (stream.status() != QDataStream::Ok)
        return;
    // Decoded into a local so that a gradient cut off halfway never reaches m_gradient.
    Gradient gradient;
    stream >> gradient;
    if (stream.status() == QDataStream::Ok)
        m_gradient = gradient;
}

void GradientItem::writeToStream(QDataStream& stream, int flags)
{
    LibraryItem::writeToStream(stream, flags);
    stream << m_gradient;
}

QPixmap GradientItem::generateIcon(const QRect& rect) const
{
    const Gradient& gradient = m_gradient;
    return swatchPixmap(rect,
                        [&](QPainter* p, const QRectF& r) { QDrawingUtils::paintGradientSwatch(p, r, gradient); });
}

// ---- pattern ------------------------------------------------------------------------

PatternItem::PatternItem() : LibraryItem(TypeId) {}

PatternItem::PatternItem(const Pattern& pattern, const QString& name) : LibraryItem(name, TypeId)
{
    // Goes through the setter rather than the initializer list so that a new item gets its swatch
    // icon at once.
    setPattern(pattern);
}

PatternItem::~PatternItem() = default;

Pattern PatternItem::pattern() const { return m_pattern; }

void PatternItem::setPattern(const Pattern& pattern)
{
    m_pattern = pattern;
    updateIcon();
    itemUpdated();
    // The scale mode is changed on a copy, for the picture alone; m_pattern keeps the mode it was
    // given, and that is what pattern() returns and the record stores.
    Pattern swatch = pattern;
    swatch.setScaleMode(Pattern::ScaleMode(0));
    // Set explicitly because generateIcon() of this class does not paint the pattern but hands
    // over to the base. It comes last so that the swatch is the icon that remains after
    // updateIcon().
    setIcon(swatchPixmap(QRect(0, 0, 48, 48), [&](QPainter* p, const QRectF& r) {
        QDrawingUtils::paintPatternSwatch(p, r, swatch);
    }));
}

qint64 PatternItem::memoryUsage() const { return LibraryItem::memoryUsage() + m_pattern.memoryUsage(); }

void PatternItem::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    LibraryItem::readFromStream(stream, version);
    if (stream.status() != QDataStream::Ok)
        return;
    Pattern pattern;
    stream >> pattern;
    if (stream.status() == QDataStream::Ok)
        m_pattern = pattern;
}

void PatternItem::writeToStream(QDataStream& stream, int flags)
{
    LibraryItem::writeToStream(stream, flags);
    stream << m_pattern;
}

QPixmap PatternItem::generateIcon(const QRect& rect) const
{
    return LibraryItem::generateIcon(rect);
}

// ---- material -----------------------------------------------------------------------

namespace {
const QString kMaterialTypeName = QStringLiteral("Material");
}

MaterialItem::MaterialItem() : LibraryItem(TypeId)
{
    setTypeName(kMaterialTypeName);
}

// Delegates with a default Material, so unlike the default constructor it also leaves the item
// with an icon.
MaterialItem::MaterialItem(const QString& name) : MaterialItem(Material(), name) {}

MaterialItem::MaterialItem(const Material& material, const QString& name)
    : LibraryItem(name, TypeId), m_material(material)
{
    setTypeName(kMaterialTypeName);
    setIcon(createPixmap(m_material));
}

MaterialItem::~MaterialItem() = default;

Material MaterialItem::material() const { return m_material; }

void MaterialItem::setMaterial(const Material& material)
{
    m_material = material;
    // The icon is replaced before ItemUpdated goes out, so the new picture is already set when
    // listeners hear of the change.
    setIcon(createPixmap(m_material));
    dispatchEvent(ItemUpdated, nullptr, nullptr);
}

QPixmap MaterialItem::createPixmap(const Material& material)
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(QRect(0, 0, 13, 13), QColor(material.fillColor()));
    // The 3 pixel pen is centred on the rectangle's edge, so the outline reaches from about 3.5 to
    // 16.5 and stays inside the 18 pixels. A larger rectangle or a wider pen would be clipped.
    QPen pen(QColor(material.strokeColor()), 3.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter.setPen(pen);
    // With no brush the middle of the outline stays open, and the fill square drawn earlier shows
    // through it.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(5, 5, 10, 10));
    return pixmap;
}

void MaterialItem::edit()
{
    LibraryItem::edit();
}

qint64 MaterialItem::memoryUsage() const { return LibraryItem::memoryUsage() + m_material.memoryUsage(); }

void MaterialItem::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    LibraryItem::readFromStream(stream, version);
    if (stream.status() != QDataStream::Ok)
        return;
    Material material;
    stream >> material;
    // A failed material read keeps the old material, but the type name below is set in either
    // case.
    if (stream.status() == QDataStream::Ok)
        m_material = material;
    // The type name is this kind's own whatever the record says.
    setTypeName(kMaterialTypeName);
}

void MaterialItem::writeToStream(QDataStream& stream, int flags)
{
    LibraryItem::writeToStream(stream, flags);
    stream << m_material;
}

// ---- internal graphic -------------------------------------------------------------------

InternalGraphicItem::InternalGraphicItem() : LibraryItem(TypeId) {}

InternalGraphicItem::InternalGraphicItem(Graphic* graphic, const QString& name)
    : LibraryItem(name, TypeId), m_graphic(graphic)
{
}

InternalGraphicItem::~InternalGraphicItem() = default;

Graphic* InternalGraphicItem::graphic() const { return m_graphic.get(); }

qint64 InternalGraphicItem::memoryUsage() const
{
    // Without a graphic the size of a temporary empty one is counted, in line with what
    // writeToStream stores.
    return LibraryItem::memoryUsage() + (m_graphic ? m_graphic->memoryUsage() : Graphic().memoryUsage());
}

void InternalGraphicItem::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    // The graphic precedes the base fields in this record, the reverse of the other items, so the
    // two reads cannot be swapped.
    auto graphic = std::make_unique<Graphic>();
    stream >> *graphic;
    if (stream.status() != QDataStream::Ok)
        return;
    LibraryItem::readFromStream(stream, version);
    // Replaced only when both parts were read. The previous graphic is destroyed here, so pointers
    // obtained earlier from graphic() become invalid.
    if (stream.status() == QDataStream::Ok)
        m_graphic = std::move(graphic);
}

void InternalGraphicItem::writeToStream(QDataStream& stream, int flags)
{
    // An empty graphic is written in place of a missing one because the reader expects a graphic
    // first in every record; skipping it would make the base fields be decoded as a graphic.
    if (m_graphic)
        stream << *m_graphic;
    else
        stream << Graphic();
    LibraryItem::writeToStream(stream, flags);
}

// ---- external raster ----------------------------------------------------------------------

ExternalRasterItem::ExternalRasterItem() : LibraryItem(TypeId) {}

ExternalRasterItem::ExternalRasterItem(const QString& path, const QString& name)
    : LibraryItem(name, TypeId), m_path(path)
{
    QFile file(path);
    Raster* loaded = nullptr;
    const IOResult result = PluginFactory::current()->loadRasterFromFile(&file, &loaded);
    // Success needs both the result flag and a raster; the item then owns the raster.
    if (result.first && loaded) {
        m_raster.reset(loaded);
        std::unique_ptr<Raster> small(m_raster->thumbnail(50));
        if (small)
            m_thumbnail = QPixmap::fromImage(small->toQImage());
    } else {
        delete loaded;
        // An empty raster stands in after a failed load, so the width and height calls below have
        // an object to work on. The item is still created and keeps its path.
        m_raster = std::make_unique<Raster>();
        qCDebug(lcDocument).noquote() << QStringLiteral("could not open: ") + path;
    }
    // Scaling keeps the proportions within 18 x 18: a 50 x 25 thumbnail becomes 18 x 9. A null
    // thumbnail is passed on as a null icon without scaling.
    setIcon(m_thumbnail.isNull() ? QPixmap()
                                 : m_thumbnail.scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // A raster of 640 by 480 gives "(640 x 480)".
    setDescription(QStringLiteral("(") + QString::number(m_raster->width()) + QStringLiteral(" x ") +
                   QString::number(m_raster->height()) + QStringLiteral(")"));
}

ExternalRasterItem::~ExternalRasterItem() = default;

QString ExternalRasterItem::path() const { return m_path; }
// Changes the stored path only; raster, thumbnail, icon and description remain as they were.
void ExternalRasterItem::setPath(const QString& path) { m_path = path; }
bool ExternalRasterItem::isLinked() const { return m_linked; }
void ExternalRasterItem::setIsLinked(bool linked) { m_linked = linked; }
Raster* ExternalRasterItem::raster() const { return m_raster.get(); }
QPixmap ExternalRasterItem::thumbnail() const { return m_thumbnail; }
void ExternalRasterItem::update() {}

void ExternalRasterItem::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    LibraryItem::readFromStream(stream, version);
    QString path;
    bool linked = false;
    stream >> path >> linked;
    if (stream.status() != QDataStream::Ok)
        return;
    // Only the path and the linked flag are restored. No file is opened here, and m_raster and
    // m_thumbnail are left alone.
    m_path = path;
    m_linked = linked;
}

void ExternalRasterItem::writeToStream(QDataStream& stream, int flags)
{
    LibraryItem::writeToStream(stream, flags);
    stream << m_path << m_linked;
}

} // namespace krel
