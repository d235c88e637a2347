#pragma once
// Library items that each wrap one paint or picture value: a colour, a
// gradient, a pattern, a material, a graphic kept in the project and a
// raster taken from an image file. Each writes its value into its record
// body after (the graphic: before) the base fields.
//
// Threading: GUI thread; `MaterialItem::material` and
// `InternalGraphicItem::graphic` are also read from evaluation.

#include "kernel/paint/gradient.h"
#include "kernel/paint/material.h"
#include "kernel/paint/pattern.h"
#include "kernel/raster/color.h"
#include "studio/document/library_item.h"

#include <memory>

namespace krel {

class Graphic;
class Raster;

class ColorItem : public LibraryItem
{
public:
    static const QByteArray TypeId;
    ColorItem();
    ColorItem(const Color& color, const QString& name);
    ~ColorItem() override;

    Color color() const;
    // Icon regenerated (113), then 112.
    void setColor(const Color& color);

    qint64 memoryUsage() const override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream, int flags) override;
    QPixmap generateIcon(const QRect& rect) const override;

private:
    Color m_color;
};

class GradientItem : public LibraryItem
{
public:
    static const QByteArray TypeId;
    GradientItem();
    GradientItem(const Gradient& gradient, const QString& name);
    ~GradientItem() override;

    Gradient gradient() const;
    void setGradient(const Gradient& gradient);

    qint64 memoryUsage() const override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream, int flags) override;
    QPixmap generateIcon(const QRect& rect) const override;

private:
    Gradient m_gradient;
};

class PatternItem : public LibraryItem
{
public:
    static const QByteArray TypeId;
    PatternItem();
    PatternItem(const Pattern& pattern, const QString& name);
    ~PatternItem() override;

    Pattern pattern() const;
    // 113, 112, then a new 48 x 48 icon (113 again).
    void setPattern(const Pattern& pattern);

    qint64 memoryUsage() const override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream, int flags) override;
    // The stored icon: patterns keep the picture set by `setPattern`.
    QPixmap generateIcon(const QRect& rect) const override;

private:
    Pattern m_pattern;
};

class MaterialItem : public LibraryItem
{
public:
    static const QByteArray TypeId;
    // No icon until a material is set or read.
    MaterialItem();
    explicit MaterialItem(const QString& name);
    MaterialItem(const Material& material, const QString& name);
    ~MaterialItem() override;

    Material material() const;
    void setMaterial(const Material& material);
    // The 18 x 18 picture: a fill square and a stroke outline.
    static QPixmap createPixmap(const Material& material);

    void edit() override;
    qint64 memoryUsage() const override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream, int flags) override;

private:
    Material m_material;
};

// Owns its graphic: a record read replaces it, destruction frees it. An
// item that was never filled writes and measures an empty graphic.
class InternalGraphicItem : public LibraryItem
{
public:
    static const QByteArray TypeId;
    InternalGraphicItem();
    // Takes ownership of the graphic.
    InternalGraphicItem(Graphic* graphic, const QString& name);
    ~InternalGraphicItem() override;

    // Null for an item that was never filled.
    Graphic* graphic() const;

    qint64 memoryUsage() const override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream, int flags) override;

private:
    std::unique_ptr<Graphic> m_graphic;
};

class ExternalRasterItem : public LibraryItem
{
public:
    static const QByteArray TypeId;
    ExternalRasterItem();
    // Loads the raster through the registry's input plug-ins.
    ExternalRasterItem(const QString& path, const QString& name);
    ~ExternalRasterItem() override;

    QString path() const;
    void setPath(const QString& path);
    bool isLinked() const;
    void setIsLinked(bool linked);
    // Null after a record was read or after the default constructor.
    Raster* raster() const;
    QPixmap thumbnail() const;
    void update();

    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream, int flags) override;

private:
    QString m_path;
    bool m_linked = false;
    std::unique_ptr<Raster> m_raster;
    QPixmap m_thumbnail;
};

} // namespace krel
