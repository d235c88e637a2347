#include "studio/widgets/popover_combo.h"

namespace krel {

PopoverCombo::PopoverCombo(QWidget* parent) : QComboBox(parent) {}

void PopoverCombo::showPopup()
{
    emit menuOpened();
    QComboBox::showPopup();
}

void PopoverCombo::hidePopup()
{
    QComboBox::hidePopup();
    emit menuClosed();
}

} // namespace krel
