#include "plugins/standard/panels/abstract_editor_mode.h"

namespace krel {

AbstractEditorMode::AbstractEditorMode(ParameterEditor* editor, QWidget* parent) : QWidget(parent), m_editor(editor) {}

AbstractEditorMode::~AbstractEditorMode() = default;

bool AbstractEditorMode::panelKeyPress(QKeyEvent*)
{
    return false;
}

bool AbstractEditorMode::panelKeyRelease(QKeyEvent*)
{
    return false;
}

void AbstractEditorMode::receiveEvent(int, void*, void*, void*) {}

void AbstractEditorMode::detachFromEditor() {}

ParameterEditor* AbstractEditorMode::editor() const
{
    return m_editor;
}

} // namespace krel
