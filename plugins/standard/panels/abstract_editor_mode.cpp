#include "plugins/standard/panels/abstract_editor_mode.h"

#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace krel::standard {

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

void AbstractEditorMode::layOutBody(QToolBar* toolbar, QScrollArea* sheet)
{
    sheet->setWidgetResizable(true);
    sheet->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    if (toolbar)
        layout->addWidget(toolbar);
    layout->addWidget(sheet);
}

} // namespace krel::standard
