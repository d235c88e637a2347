/*
 * Keeps one unowned, process-wide notifier pointer that alerts go through. A notifier clears it on
 * destruction only if still installed, so a replaced one cannot uninstall its successor.
 */
#include "studio/core/notifier.h"

namespace krel {

namespace {

Notifier* s_installed = nullptr;

} // namespace

Notifier::~Notifier()
{
    if (s_installed == this)
        s_installed = nullptr;
}

Notifier* Notifier::installed()
{
    return s_installed;
}

Notifier* Notifier::install(Notifier* notifier)
{
    Notifier* previous = s_installed;
    s_installed = notifier;
    return previous;
}

void Notifier::notifyAlert(const QString& message)
{
    if (s_installed)
        s_installed->alert(message);
}

} // namespace krel
