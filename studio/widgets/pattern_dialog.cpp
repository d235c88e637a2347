/*
 * Passes each change in the editor on at once, so a listener can show it live, and undoes them on
 * cancel by sending the opening copy through the same signal.
 */
#include "studio/widgets/pattern_dialog.h"

#include "studio/widgets/pattern_editor.h"

#include <QVBoxLayout>

namespace krel {

PatternDialog::PatternDialog(const Pattern& pattern, QWidget* parent) : DialogWindow(parent), m_opening(pattern)
{
    m_editor = new PatternEditor(pattern, false, nullptr);
    m_editor->setPaletteIsVisible(false);
    setWindowTitle(QStringLiteral("Edit Pattern"));
    setMenubarVisible(true);
    setMinimumSize(400, 300);
    auto* layout = new QVBoxLayout();
    layout->addWidget(m_editor);
    layout->addStretch();
    setContentLayout(layout);
    connect(m_editor, &PatternEditor::patternChanged, this, &PatternDialog::selectionChanged);
    connect(m_editor, &PatternEditor::resized, this, &PatternDialog::resizeContent);
    connect(this, &QDialog::rejected, this, &PatternDialog::dialogCancelled);
}

PatternDialog::~PatternDialog() = default;

void PatternDialog::dialogCancelled()
{
    emit selectionChanged(m_opening);
}

// The editor emits `resized` after saving its layout choices, for instance when a row was shown or
// hidden, so the window is fitted anew.
void PatternDialog::resizeContent()
{
    adjustSize();
}

} // namespace krel
