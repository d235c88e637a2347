/*
 * Wraps a full colour selector in a dialog, relays its colours, hides while a screen pick runs
 * and, when rejected, sends the starting colour out again.
 */
#include "studio/widgets/color_selector_dialog.h"

#include "studio/widgets/color_selector_widget.h"

#include <QVBoxLayout>

namespace krel {

ColorSelectorDialog::ColorSelectorDialog(const Color& color, QWidget* parent)
    : DialogWindow(parent), m_start(color)
{
    m_selector = new ColorSelectorWidget(color, ColorSelectorWidget::AllParts, nullptr);
    setMenubarVisible(true);
    setMinimumSize(400, 200);
    auto* layout = new QVBoxLayout();
    layout->addWidget(m_selector);
    setContentLayout(layout);
    connect(m_selector, &ColorSelectorWidget::selectionChanged, this, &ColorSelectorDialog::selectionChanged);
    connect(this, &QDialog::rejected, this, &ColorSelectorDialog::dialogCancelled);
    // A pick ends in `endEyedropper` whether it was taken or cancelled, so the dialog comes back
    // either way.
    connect(m_selector, &ColorSelectorWidget::beginEyedropper, this, &QWidget::hide);
    connect(m_selector, &ColorSelectorWidget::endEyedropper, this, &QWidget::show);
}

ColorSelectorDialog::~ColorSelectorDialog() = default;

void ColorSelectorDialog::dialogCancelled()
{
    // Only the listeners go back: the selector itself still holds the edited colour.
    emit selectionChanged(m_start);
}

} // namespace krel
