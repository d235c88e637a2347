#pragma once
// Library items that each wrap one paint or picture value: a colour, a
// gradient, a pattern, a material, a graphic kept in the project and a
// raster taken from an image file.
//
// Scaffolding: only the construction with each kind's type id exists; the
// values, icons and records come with the library's value items proper.

#include "studio/document/library_item.h"

namespace krel {

class ColorItem : public LibraryItem
{
public:
    static const QByteArray TypeId;
    ColorItem();
};

class GradientItem : public LibraryItem
{
public:
    static const QByteArray TypeId;
    GradientItem();
};

class PatternItem : public LibraryItem
{
public:
    static const QByteArray TypeId;
    PatternItem();
};

class MaterialItem : public LibraryItem
{
public:
    static const QByteArray TypeId;
    MaterialItem();
};

class InternalGraphicItem : public LibraryItem
{
public:
    static const QByteArray TypeId;
    InternalGraphicItem();
};

class ExternalRasterItem : public LibraryItem
{
public:
    static const QByteArray TypeId;
    ExternalRasterItem();
};

} // namespace krel
