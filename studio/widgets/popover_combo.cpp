#include "studio/widgets/popover_combo.h"

#include <QAbstractItemView>

namespace krel {

PopoverCombo::PopoverCombo(QWidget* parent) : QComboBox(parent) {}

void PopoverCombo::showPopup()
{
    emit menuOpened();
    QComboBox::showPopup();
}

void PopoverCombo::hidePopup()
{
    // The combo box also hides its list when it is hidden itself (or goes
    // away); only a list that was open closes.
    QWidget* list = view() ? view()->window() : nullptr;
    const bool open = list && list->isVisible();
    QComboBox::hidePopup();
    if (open)
        emit menuClosed();
}

} // namespace krel
