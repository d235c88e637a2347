#include "plugins/standard/panels/parameter_editor.h"

#include "plugins/standard/panels/abstract_editor_mode.h"
#include "plugins/standard/panels/material_editor_mode.h"
#include "plugins/standard/panels/node_editor_mode.h"
#include "plugins/standard/panels/palette_editor_mode.h"

#include "studio/document/library_item.h"
#include "studio/document/value_items.h"
#include "studio/evaluation/node_cache.h"
#include "studio/widgets/flush_layout.h"
#include "studio/widgets/palette_item.h"

#include <QAction>
#include <QVBoxLayout>

namespace krel::standard {

namespace {

// A mode scrolls its content, so what it shows must never make the dock,
// and with it the main window's other panels, grow when the selection
// changes: its size hints are not passed on.
void keepDockSize(QWidget* mode)
{
    mode->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

} // namespace

const QByteArray ParameterEditor::IdType = QByteArrayLiteral("krel.panel.parameter-editor");

// The shown mode is reused when it is of the subject's kind; any other is
// dropped for a new one.
template <class Mode, class Subject>
void ParameterEditor::showInMode(Subject* subject, void (Mode::*show)(Subject*))
{
    Mode* mode = m_mode && m_mode->modeType() == Mode::IdType ? static_cast<Mode*>(m_mode) : nullptr;
    if (!mode) {
        clearBody();
        if (!m_body)
            return;
        mode = new Mode(this, nullptr);
        keepDockSize(mode);
        m_body->addWidget(mode);
        m_mode = mode;
    }
    (mode->*show)(subject);
}

ParameterEditor::ParameterEditor() : GraphBrowserPanel(IdType)
{
    auto makeToggle = [this](const QString& title) {
        auto* action = new QAction(title, this);
        action->setCheckable(true);
        action->setChecked(true);
        return action;
    };
    m_materialAction = makeToggle(QStringLiteral("Material"));
    m_paletteAction = makeToggle(QStringLiteral("Palette"));
    m_nodeAction = makeToggle(QStringLiteral("Node"));
    m_boltAction = makeToggle(QStringLiteral("Bolt"));
}

ParameterEditor::~ParameterEditor()
{
    // The shown mode goes with the panel's children; it must not be
    // reached through m_mode from the base's teardown.
    m_mode = nullptr;
}

void ParameterEditor::init()
{
    GraphBrowserPanel::init();
    m_body = flushLayout<QVBoxLayout>();
    setPanelLayout(m_body);
}

void ParameterEditor::buildMenu(QMenuBar* menubar)
{
    GraphBrowserPanel::buildMenu(menubar);
}

bool ParameterEditor::panelKeyPress(QKeyEvent* event)
{
    if (GraphBrowserPanel::panelKeyPress(event))
        return true;
    return m_mode ? m_mode->panelKeyPress(event) : true;
}

bool ParameterEditor::panelKeyRelease(QKeyEvent* event)
{
    if (GraphBrowserPanel::panelKeyRelease(event))
        return true;
    return m_mode ? m_mode->panelKeyRelease(event) : true;
}

bool ParameterEditor::acceptCache(NodeCache*)
{
    return true;
}

bool ParameterEditor::acceptItem(LibraryItem* item)
{
    return item && (item->type() == MaterialItem::TypeId || item->type() == PaletteItem::TypeId);
}

void ParameterEditor::cacheSelected(NodeCache*)
{
    showNode(node());
}

void ParameterEditor::itemSelected(LibraryItem* item)
{
    if (!item)
        return;
    if (item->type() == PaletteItem::TypeId)
        showInMode(static_cast<PaletteItem*>(item), &PaletteEditorMode::setPaletteItem);
    else if (item->type() == MaterialItem::TypeId)
        showInMode(static_cast<MaterialItem*>(item), &MaterialEditorMode::setMaterialItem);
}

void ParameterEditor::noneSelected()
{
    clearBody();
}

void ParameterEditor::selectNode(Node* node)
{
    if (node) {
        showNode(node);
        return;
    }
    clearBody();
    if (m_body)
        m_body->addWidget(new QWidget);
}

AbstractEditorMode* ParameterEditor::currentMode() const
{
    return m_mode;
}

QVBoxLayout* ParameterEditor::bodyLayout() const
{
    return m_body;
}

void ParameterEditor::showNode(Node* node)
{
    showInMode(node, &NodeEditorMode::setNode);
}

void ParameterEditor::clearBody()
{
    m_mode = nullptr;
    if (!m_body)
        return;
    // The widgets may be running one of their own handlers right now (a
    // mode clearing the address when its node dies): they leave the layout
    // and the screen at once and are deleted once control is back in the
    // event loop.
    while (QLayoutItem* item = m_body->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            if (auto* mode = qobject_cast<AbstractEditorMode*>(widget))
                mode->detachFromEditor();
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace krel::standard
