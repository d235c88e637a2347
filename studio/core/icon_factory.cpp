/*
 * Merges icon tables into a map from id to image paths and builds pixmaps and icons from those
 * files on request. loadFromResource fills the map, and the lookups only read it, so a table must
 * be loaded before its ids are asked for. createIcon combines the normal image, a faded copy made
 * by colorizeImage and, where the entry has one, the "on" image. The two static recolouring
 * functions work on the given image alone and do not use the map.
 */
#include "studio/core/icon_factory.h"

#include <QJsonObject>
#include <QPainter>

namespace krel {

namespace {

QString pathText(const QByteArray& path)
{
    return QString::fromLatin1(path.constData(), int(qstrnlen(path.constData(), uint(path.size()))));
}

bool ownSize(const QSize& size)
{
    // One negative side is enough: (16, -1) means the image's own size, while (0, 0) does not.
    return size.width() < 0 || size.height() < 0;
}

QImage loadScaled(const QByteArray& path, const QSize& size)
{
    QImage image(pathText(path));
    if (image.isNull() || ownSize(size))
        return image;
    // The size is a box to fit into, not the exact result: a 64x32 image asked for at 16x16 comes
    // back as 16x8.
    return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QPixmap whitePlaceholder(const QSize& size)
{
    // Negative sides are raised to 0, so (-1, -1) gives a null pixmap instead of an invalid size.
    QPixmap pixmap(size.expandedTo(QSize(0, 0)));
    pixmap.fill(Qt::white);
    return pixmap;
}

} // namespace

IconFactory::IconFactory() = default;
IconFactory::~IconFactory() = default;

bool IconFactory::loadFromResource(const Resource& resource)
{
    const QJsonDocument document = resource.loadToJson();
    if (!document.isObject())
        return false;
    const QByteArray folder = (resource.directory + QLatin1Char('/')).toLatin1();
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QByteArray id = it.key().toLatin1();
        IconData data;
        if (it.value().isString()) {
            const QByteArray name = it.value().toString().toLatin1();
            // A string is an alias if it names an id already in the map, from an earlier table or
            // earlier in this loop; otherwise it is a file name in the table's folder. An alias
            // takes over the "off" path only.
            auto alias = m_icons.constFind(name);
            if (alias != m_icons.constEnd())
                data.off = alias->off;
            else
                data.off = folder + name;
        } else if (it.value().isObject()) {
            const QJsonObject entry = it.value().toObject();
            if (entry.value(QLatin1String("on")).isString())
                data.on = folder + entry.value(QLatin1String("on")).toString().toLatin1();
            if (entry.value(QLatin1String("off")).isString())
                data.off = folder + entry.value(QLatin1String("off")).toString().toLatin1();
        }
        // A repeated id replaces the whole entry, so an "on" path from an earlier table does not
        // survive a later entry without one.
        m_icons.insert(id, data);
    }
    return true;
}

bool IconFactory::containsIcon(const QByteArray& id) const
{
    return m_icons.contains(id);
}

QString IconFactory::iconPath(const QByteArray& id) const
{
    auto it = m_icons.constFind(id);
    return it == m_icons.constEnd() ? QString() : pathText(it->off);
}

QPixmap IconFactory::createPixmap(const QByteArray& id, const QSize& size) const
{
    auto it = m_icons.constFind(id);
    // An unknown id gives a white pixmap, but a known id whose file can't be read gives a null
    // one.
    if (it == m_icons.constEnd())
        return whitePlaceholder(size);
    QPixmap pixmap(pathText(it->off));
    if (pixmap.isNull() || ownSize(size))
        return pixmap;
    return pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QIcon IconFactory::createIcon(const QByteArray& id, const QSize& size) const
{
    auto it = m_icons.constFind(id);
    if (it == m_icons.constEnd())
        return ownSize(size) ? QIcon() : QIcon(whitePlaceholder(size));
    const QImage image = loadScaled(it->off, size);
    QIcon icon;
    if (!image.isNull()) {
        icon.addPixmap(QPixmap::fromImage(image), QIcon::Normal, QIcon::Off);
        icon.addPixmap(colorizeImage(image, QColor(255, 255, 255, 50)), QIcon::Disabled, QIcon::Off);
    }
    // A missing or unreadable "on" image leaves the icon with the pixmaps added above.
    if (!it->on.isEmpty()) {
        const QImage on = loadScaled(it->on, size);
        if (!on.isNull())
            icon.addPixmap(QPixmap::fromImage(on), QIcon::Active, QIcon::On);
    }
    return icon;
}

QPixmap IconFactory::colorizeImage(const QImage& image, const QColor& color)
{
    // The loop below reads each pixel as one 32-bit value with alpha in the top byte and colour
    // not premultiplied, which this format guarantees.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    if (result.isNull())
        return QPixmap();
    const double fraction = color.alphaF();
    const quint32 rgb = color.rgb() & 0x00ffffffu;
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            // Scaling the whole pixel scales its top byte, and the mask drops what is left of the
            // colour. With alpha 50 the fraction is about 0.196, so 0xff336699 gets alpha 50
            // (0x32) and, in white, becomes 0x32ffffff. Fully transparent pixels stay transparent.
            const quint32 alpha = quint32(double(line[x]) * fraction) & 0xff000000u;
            line[x] = alpha | rgb;
        }
    }
    return QPixmap::fromImage(result);
}

QPixmap IconFactory::tintImage(const QImage& image, const QColor& color)
{
    QPixmap pixmap = QPixmap::fromImage(image);
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    // SourceAtop keeps the pixmap's own alpha, so the fill colours only what is already drawn; the
    // alpha of the colour sets how strong the tint is.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(pixmap.rect(), color);
    // The painter has to let go of the pixmap before it is returned.
    painter.end();
    return pixmap;
}

} // namespace krel
