#pragma once
// The parameter editor's mode for a material item of the library: fill,
// stroke fill and stroke editors whose every change is written back to the
// item at once. When the item changes from anywhere, the fill editors show
// it again without writing back.
//
// Threading: GUI thread only.

#include "plugins/standard/panels/abstract_editor_mode.h"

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

public slots:
    void fillColorUpdated(krel::Color color) { edit(&Material::setFillColor, color); }
    void fillGradientUpdated(krel::Gradient gradient) { edit(&Material::setFillGradient, gradient); }
    void fillTypeUpdated(krel::FillType type) { editFillType(type, false); }
    void fillPatternUpdated(krel::Pattern pattern) { edit(&Material::setFillPattern, pattern); }
    void fillAutoCloseUpdated(bool on) { edit(&Material::setAutoClose, on); }
    void strokeColorUpdated(krel::Color color) { edit(&Material::setStrokeColor, color); }
    void strokeGradientUpdated(krel::Gradient gradient) { edit(&Material::setStrokeGradient, gradient); }
    void strokeTypeUpdated(krel::FillType type) { editFillType(type, true); }
    void strokePatternUpdated(krel::Pattern pattern) { edit(&Material::setStrokePattern, pattern); }
    void strokeUpdated(krel::Stroke stroke) { edit(&Material::setStroke, stroke); }

private:
    // Each slot is one edit of the working material: a value set with its
    // setter, or a fill type that the material may already have; a change
    // is written on at once.
    template <typename Setter, typename Value>
    void edit(Setter set, const Value& value)
    {
        (m_material.*set)(value);
        writeToItem();
    }
    void editFillType(FillType type, bool stroke);

    void writeToItem();
    void refreshFromItem();

    QScrollArea* m_scrollArea = nullptr;
    MaterialFillWidget* m_fill = nullptr;
    MaterialFillWidget* m_strokeFill = nullptr;
    StrokeEditor* m_stroke = nullptr;
    MaterialItem* m_item = nullptr;
    Material m_material;
};

} // namespace krel::standard
