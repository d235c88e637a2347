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
    void fillColorUpdated(krel::Color color);
    void fillGradientUpdated(krel::Gradient gradient);
    void fillTypeUpdated(krel::FillType type);
    void fillPatternUpdated(krel::Pattern pattern);
    void fillAutoCloseUpdated(bool on);
    void strokeColorUpdated(krel::Color color);
    void strokeGradientUpdated(krel::Gradient gradient);
    void strokeTypeUpdated(krel::FillType type);
    void strokePatternUpdated(krel::Pattern pattern);
    void strokeUpdated(krel::Stroke stroke);

private:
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
