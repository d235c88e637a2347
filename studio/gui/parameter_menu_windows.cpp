// The floating windows that the parameter menu opens.

#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/gui/gui_manager.h"
#include "studio/parameter_views/parameter_menu_button.h"

namespace krel {

void ParameterMenuButton::showDopeSheet()
{
    KrelCore* core = KrelCore::instance();
    // Without a core or a GUI manager the request is dropped; otherwise the panel's id decides
    // what the new window holds.
    if (core && core->gui())
        core->gui()->createWindow("krel.panel.dope-sheet", 0.0, 0.0, nullptr);
}

void ParameterMenuButton::showCurveEditor()
{
    KrelCore* core = KrelCore::instance();
    // Takes the same path as showDopeSheet(), with another panel id.
    if (core && core->gui())
        core->gui()->createWindow("krel.panel.curve-editor", 0.0, 0.0, nullptr);
}

} // namespace krel
