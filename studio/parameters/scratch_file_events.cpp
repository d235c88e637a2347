// The scratch file's listeners: the dispatcher sits on this floor, above
// the scratch files themselves.
#include "studio/core/scratch_file.h"
#include "studio/core/scratch_file_private.h"
#include "studio/parameters/event_dispatcher.h"

namespace krel {

void ScratchFile::dispatchEvent(int event, void* a, void* b)
{
    if (d->dispatcher)
        d->dispatcher->dispatch(event, this, a, b);
}

void ScratchFile::addEventListener(IEventListener* listener, const QByteArray& key)
{
    if (!d->dispatcher)
        d->dispatcher = std::make_shared<EventDispatcher>();
    d->dispatcher->addListener(listener, key);
}

void ScratchFile::removeEventListener(IEventListener* listener)
{
    if (d->dispatcher)
        d->dispatcher->removeListener(listener);
}

} // namespace krel
