/*
 * Holds the unowned pointer to the installed announcer; the destructor clears it only for the
 * installed object, so deleting another leaves it intact.
 */
#include "studio/core/project_events.h"

namespace krel {

namespace {

ProjectEvents* s_projectEvents = nullptr;

} // namespace

ProjectEvents::ProjectEvents(QObject* parent) : QObject(parent) {}

ProjectEvents::~ProjectEvents()
{
    if (s_projectEvents == this)
        s_projectEvents = nullptr;
}

ProjectEvents* ProjectEvents::current()
{
    return s_projectEvents;
}

void ProjectEvents::install(ProjectEvents* events)
{
    s_projectEvents = events;
}

} // namespace krel
