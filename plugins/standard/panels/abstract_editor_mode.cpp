/*
 * Supplies the neutral defaults of an editor mode, which takes no keys, ignores events and has
 * nothing to detach, along with the body layout that derived modes call from their constructors.
 */
#include "plugins/standard/panels/abstract_editor_mode.h"

#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>
#include "studio/widgets/flush_layout.h"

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

// A null tool bar is allowed and leaves the sheet alone in the column; the sheet itself must not
// be null.
void AbstractEditorMode::layOutBody(QToolBar* toolbar, QScrollArea* sheet)
{
    sheet->setWidgetResizable(true);
    sheet->setFrameShape(QFrame::NoFrame);
    auto* layout = flushLayout<QVBoxLayout>(this);
    if (toolbar)
        layout->addWidget(toolbar);
    layout->addWidget(sheet);
}

} // namespace krel::standard
