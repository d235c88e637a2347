/*
 * Closes whichever session the session manager reports as active.
 */
#include "plugins/standard/commands/graph/close_graph.h"

#include "plugins/standard/commands/command_context.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"

namespace krel::standard {

const QByteArray CloseGraph::IdType = QByteArrayLiteral("krel.plugin.command.graph.close_graph");

CloseGraph::CloseGraph(CommandContainer* container) : Command(container, IdType, GraphActive) {}

Command::Result CloseGraph::execute(const CommandContext&) const
{
    GraphSessionManager* sessions = core::sessions();
    // A missing manager and a missing active session both end up as a null session, in which case
    // nothing is closed and the result is still Acted.
    if (GraphSession* session = sessions ? sessions->activeSession() : nullptr)
        session->close();
    return Acted;
}

} // namespace krel::standard
