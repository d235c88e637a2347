#include "studio/gui/main_window.h"

#include "studio/gui/gui_manager.h"

#include <QCloseEvent>

namespace krel {

MainWindow::MainWindow(GuiManager* manager, QWidget* parent) : QMainWindow(parent), m_manager(manager)
{
    setObjectName(QStringLiteral("krel.core.main_window"));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The quit sequence decides; the window stays until the loop ends.
    event->ignore();
    if (m_manager)
        m_manager->windowClosed(this);
}

} // namespace krel
