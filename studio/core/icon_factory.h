#pragma once
// Icon images by dotted id, from the icon tables of the program and its
// plug-ins; images are read from disk on every request.

#include "studio/core/resource_manager.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

namespace krel {

struct IconData {
    QByteArray on;  // checked or active image; may be empty
    QByteArray off; // normal image
};

class IconFactory
{
public:
    IconFactory();
    ~IconFactory();

    bool loadFromResource(const Resource& resource);
    bool containsIcon(const QByteArray& id) const;
    QString iconPath(const QByteArray& id) const;

    // A size with a negative width or height means the image's own size.
    QPixmap createPixmap(const QByteArray& id, const QSize& size) const;
    QIcon createIcon(const QByteArray& id, const QSize& size) const;

    static QPixmap colorizeImage(const QImage& image, const QColor& color);
    static QPixmap tintImage(const QImage& image, const QColor& color);

private:
    QHash<QByteArray, IconData> m_icons;
};

} // namespace krel
