#include "studio/widgets/popover_combo.h"

namespace krel {

PopoverCombo::PopoverCombo(QWidget* parent) : QComboBox(parent) {}

void PopoverCombo::showPopup()
{
    m_listOpen = true;
    emit menuOpened();
    QComboBox::showPopup();
}

void PopoverCombo::hidePopup()
{
    // The combo box also hides its list when it is hidden itself (or goes
    // away); only a list that was opened closes.
    const bool open = m_listOpen;
    m_listOpen = false;
    QComboBox::hidePopup();
    if (open)
        emit menuClosed();
}

} // namespace krel
