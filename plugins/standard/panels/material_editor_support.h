#pragma once
// What the material panel and the parameter editor's material mode share:
// the scroll area and content they build their editors in, the fill
// widgets for a material's fill and stroke fill, showing a changed material
// in those widgets, and the fill-type edit that ignores a type the
// material already has.
//
// Threading: GUI thread only.

#include "kernel/paint/material.h"

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace krel {
class MaterialFillWidget;
} // namespace krel

namespace krel::standard {

namespace material_editing {

// A frameless scroll area that resizes its content.
QScrollArea* createScrollArea(QWidget* parent);
// A fresh content widget styled like parameters; its box layout is put in
// `box`.
QWidget* createContent(QVBoxLayout*& box);
// A fill widget for the material's fill, or its stroke fill when `stroke`.
MaterialFillWidget* createFillWidget(const Material& material, bool stroke, QWidget* parent);
// Shows the material's fill (or stroke fill) in the widget with its signals
// blocked, so that showing is never taken for an edit.
void showFill(MaterialFillWidget* widget, const Material& material, bool stroke);
// The fill widgets switch type with a fade and report the switch when it
// ends, after a refresh has unblocked their signals: a type the material
// already has is no edit. False when nothing changed.
bool setFillType(Material& material, FillType type, bool stroke);

} // namespace material_editing

} // namespace krel::standard
