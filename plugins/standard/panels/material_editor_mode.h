#pragma once
// The parameter editor's mode for a material item of the library: fill,
// stroke fill and stroke editors whose every change is written back to the
// item at once. When the item changes from anywhere, the fill editors show
// it again without writing back.
//
// Threading: GUI thread only.

#include "plugins/standard/panels/abstract_editor_mode.h"
#include "plugins/standard/panels/listened_subject.h"
#include "plugins/standard/panels/material_editor_support.h"

#include "kernel/paint/material.h"

class QScrollArea;

namespace krel {
class MaterialFillWidget;
class MaterialItem;
class StrokeEditor;
} // namespace krel

namespace krel::standard {

class MaterialEditorMode : public AbstractEditorMode
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    MaterialEditorMode(ParameterEditor* editor, QWidget* parent);
    ~MaterialEditorMode() override;

    QByteArray modeType() const override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void detachFromEditor() override;

    void setMaterialItem(MaterialItem* item);

    MaterialItem* materialItem() const;
    Material workingMaterial() const;
    QScrollArea* scrollArea() const;
    MaterialFillWidget* fillWidget() const;
    MaterialFillWidget* strokeFillWidget() const;
    StrokeEditor* strokeEditor() const;

private:
    void writeToItem();
    void refreshFromItem();

    QScrollArea* m_scrollArea = nullptr;
    ListenedSubject<MaterialItem> m_item;
    // Every edit is written on to the item at once.
    material_editing::WorkingMaterial m_working;
};

} // namespace krel::standard
