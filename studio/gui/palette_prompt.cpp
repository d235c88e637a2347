// The palette widgets ask for folder names through the GUI shell's text
// prompt, which lives above them.

#include "studio/gui/application.h"
#include "studio/widgets/mini_palette.h"

namespace krel {

void MiniPalette::promptText(const QString& title, const QString& text, std::function<void(QString)> callback)
{
    core::promptText(title, text, std::move(callback), nullptr);
}

} // namespace krel
