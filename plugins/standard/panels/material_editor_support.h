#pragma once
// What the material panel and the parameter editor's material mode share:
// the scroll area and content they build their editors in, the fill
// widgets for a material's fill and stroke fill, showing a changed material
// in those widgets, the fill-type edit that ignores a type the material
// already has, and the working material with its three editors.
//
// Threading: GUI thread only.

#include "kernel/paint/material.h"

#include <functional>

class QObject;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace krel {
class MaterialFillWidget;
class StrokeEditor;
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

// The material being edited and its fill, stroke-fill and stroke editors:
// every change an editor reports is made to the material, which is then
// handed on by `written`. The editors are made anew for every material
// shown.
class WorkingMaterial
{
public:
    // Where the stroke editor stands: after the fill editor, or last.
    enum class StrokePlace { AfterFill, Last };

    explicit WorkingMaterial(std::function<void()> written);

    // The editors of `material` in a fresh content widget, which the caller
    // shows; their changes are taken while `receiver` lives. `autoClose`:
    // the fill editor offers the material's auto close.
    QWidget* createEditors(QObject* receiver, StrokePlace place, bool autoClose);
    // Their content is gone: no editors until the next are made.
    void forgetEditors();
    // Shows the material in the fill editors, and in the stroke editor when
    // `withStroke`, none of it taken for an edit.
    void showInEditors(bool withStroke);

    Material material;
    MaterialFillWidget* fill = nullptr;
    MaterialFillWidget* strokeFill = nullptr;
    StrokeEditor* stroke = nullptr;

private:
    template <typename Setter, typename Value>
    void edit(Setter set, const Value& value)
    {
        (material.*set)(value);
        m_written();
    }
    void editFillType(FillType type, bool isStroke);
    void connectFill(QObject* receiver, MaterialFillWidget* widget, bool isStroke);

    std::function<void()> m_written;
};

} // namespace material_editing

} // namespace krel::standard
