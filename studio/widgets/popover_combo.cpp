#include "studio/widgets/popover_combo.h"

#include <QAbstractItemView>
#include <QEvent>

namespace krel {

PopoverCombo::PopoverCombo(QWidget* parent) : QComboBox(parent) {}

void PopoverCombo::showPopup()
{
    m_listOpen = true;
    emit menuOpened();
    QComboBox::showPopup();
    // Escape, or a press outside the list, closes the list's window by
    // itself, without hidePopup(): its hiding is heard here.
    if (QWidget* list = view() ? view()->window() : nullptr)
        if (list != window())
            list->installEventFilter(this);
}

bool PopoverCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && m_listOpen && view() && watched == view()->window()) {
        m_listOpen = false;
        emit menuClosed();
    }
    return QComboBox::eventFilter(watched, event);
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
