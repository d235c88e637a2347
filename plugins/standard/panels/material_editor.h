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

#include "plugins/standard/panels/material_editor_support.h"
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

private:
    NodeCache* materialCache() const;

    QToolBar* m_toolbar = nullptr;
    // Every edit is written on at once.
    material_editing::WorkingMaterial m_working;
    unsigned int m_parameterId = 0;
    QScrollArea* m_scrollArea = nullptr;
};

} // namespace krel::standard
