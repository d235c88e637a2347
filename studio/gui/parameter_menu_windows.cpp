// The floating windows that the parameter menu opens.

#include "studio/core/core.h"
#include "studio/core/krel_core.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/panel.h"
#include "studio/parameter_views/parameter_menu_button.h"
#include "studio/plugins/plugin_factory.h"

#include <QDockWidget>
#include <QMainWindow>

namespace krel {

QMainWindow* GuiManager::createWindow(const QByteArray& id, double x, double y, QWidget* parent)
{
    KrelCore* core = KrelCore::instance();
    Panel* panel = core && core->plugins() ? core->plugins()->createPanel(id) : nullptr;
    if (!panel)
        return nullptr;
    auto* window = new QMainWindow(parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* dock = new QDockWidget(translateString(id), window);
    dock->setObjectName(QString::fromLatin1(id));
    dock->setWidget(panel);
    window->addDockWidget(Qt::TopDockWidgetArea, dock);
    window->move(qRound(x), qRound(y));
    m_windows.append(window);
    window->show();
    return window;
}

void ParameterMenuButton::showDopeSheet()
{
    KrelCore* core = KrelCore::instance();
    if (core && core->gui())
        core->gui()->createWindow("krel.panel.dope-sheet", 0.0, 0.0, nullptr);
}

void ParameterMenuButton::showCurveEditor()
{
    KrelCore* core = KrelCore::instance();
    if (core && core->gui())
        core->gui()->createWindow("krel.panel.curve-editor", 0.0, 0.0, nullptr);
}

} // namespace krel
