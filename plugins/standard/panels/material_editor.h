#pragma once
// The dockable panel that edits the material of the selected node: fill,
// stroke and stroke-fill editors whose changes are written into the node's
// material parameter through its cache. A scene member without a material
// of its own is edited through its layer. After each evaluation of a
// vector node the editors show the material the graphic really carries.
// A material item chosen from the library is shown and edited the same
// way, written back to the item.
//
// Threading: GUI thread only.

#include "studio/gui/graph_browser_panel.h"

#include "kernel/paint/material.h"

class QScrollArea;
class QToolBar;

namespace krel {
class MaterialFillWidget;
class StrokeEditor;
} // namespace krel

namespace krel::standard {

class MaterialEditor : public GraphBrowserPanel
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    MaterialEditor();
    ~MaterialEditor() override;

    // Opens on the settings' material: the base's first sync with the
    // active graph clears the address, which drops the editors.
    void init() override;
    bool acceptCache(NodeCache* cache) override;
    void cacheSelected(NodeCache* cache) override;
    bool acceptItem(LibraryItem* item) override;
    void itemSelected(LibraryItem* item) override;
    void noneSelected() override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void buildMenu(QMenuBar* menubar) override;

    void loadMaterial(const Material& material);
    void updateMaterial();
    void writeMaterialToNode();

    Material workingMaterial() const;
    // The material parameter of the edited node; 0 when it has none.
    unsigned int materialParameterId() const;
    // The node whose material parameter is edited: the selected node, or
    // its layer; null without one.
    Node* materialNode() const;
    QToolBar* materialToolbar() const;
    QScrollArea* scrollArea() const;
    MaterialFillWidget* fillWidget() const;
    MaterialFillWidget* strokeFillWidget() const;
    StrokeEditor* strokeEditor() const;

public slots:
    void fillColorUpdated(krel::Color color) { edit(&Material::setFillColor, color); }
    void fillGradientUpdated(krel::Gradient gradient) { edit(&Material::setFillGradient, gradient); }
    void fillTypeUpdated(krel::FillType type) { editFillType(type, false); }
    void fillPatternUpdated(krel::Pattern pattern) { edit(&Material::setFillPattern, pattern); }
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
        writeMaterialToNode();
    }
    void editFillType(FillType type, bool stroke);

    NodeCache* materialCache() const;

    QToolBar* m_toolbar = nullptr;
    Material m_material;
    unsigned int m_parameterId = 0;
    QScrollArea* m_scrollArea = nullptr;
    MaterialFillWidget* m_fill = nullptr;
    MaterialFillWidget* m_strokeFill = nullptr;
    StrokeEditor* m_stroke = nullptr;
};

} // namespace krel::standard
