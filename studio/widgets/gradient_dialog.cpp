/*
 * Wraps a gradient editor without type buttons in a dialog and passes its changes on; a rejected
 * dialog sends out the copy of the gradient taken at construction.
 */
#include "studio/widgets/gradient_dialog.h"

#include "studio/widgets/gradient_editor.h"

#include <QVBoxLayout>

namespace krel {

GradientDialog::GradientDialog(const Gradient& gradient, QWidget* parent)
    : DialogWindow(parent), m_opening(gradient)
{
    m_editor = new GradientEditor(gradient, GradientEditor::NoTypes, nullptr);
    setWindowTitle(QStringLiteral("Edit Gradient"));
    setMenubarVisible(true);
    setMinimumSize(400, 300);
    auto* layout = new QVBoxLayout();
    layout->addWidget(m_editor);
    setContentLayout(layout);
    connect(m_editor, &GradientEditor::gradientChanged, this, &GradientDialog::selectionChanged);
    connect(m_editor, &GradientEditor::resized, this, &GradientDialog::resizeContent);
    connect(this, &QDialog::rejected, this, &GradientDialog::dialogCancelled);
}

GradientDialog::~GradientDialog() = default;

void GradientDialog::dialogCancelled()
{
    emit selectionChanged(m_opening);
}

void GradientDialog::resizeContent()
{
    // The editor changes height as its colour selector and palette come and go, so the window is
    // fitted to its contents again.
    adjustSize();
}

} // namespace krel
