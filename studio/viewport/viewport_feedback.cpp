/*
 * Keeps one installed callback per call type and forwards feedback to it; with none installed,
 * both forwarding calls do nothing.
 */
#include "studio/viewport/viewport_feedback.h"
#include "studio/core/installed_hook.h"

namespace krel {

void ViewportFeedback::install(Show show, Clear clear)
{
    installedHook<ViewportFeedback, ViewportFeedback::Show>() = std::move(show);
    installedHook<ViewportFeedback, ViewportFeedback::Clear>() = std::move(clear);
}

void ViewportFeedback::show(const QStringList& titles, const QStringList& texts)
{
    // Calling an empty std::function throws std::bad_function_call, so the hook is tested first.
    if (installedHook<ViewportFeedback, ViewportFeedback::Show>())
        installedHook<ViewportFeedback, ViewportFeedback::Show>()(titles, texts);
}

void ViewportFeedback::clear()
{
    if (installedHook<ViewportFeedback, ViewportFeedback::Clear>())
        installedHook<ViewportFeedback, ViewportFeedback::Clear>()();
}

} // namespace krel
