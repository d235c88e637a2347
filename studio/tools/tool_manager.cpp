#include "studio/tools/tool_manager.h"

#include "studio/core/logging.h"

#include <QDebug>

namespace krel {

void ToolManager::registerPluginTool(const QByteArray& id, ToolFactory factory, ToolEnableMode mode,
                                     const QHash<QString, QVariant>& options)
{
    if (m_tools.contains(id)) {
        qCWarning(lcTools).noquote() << QStringLiteral("Tool already exists with id: ") + QString::fromLatin1(id);
        return;
    }
    m_tools.insert(id, Registration{std::move(factory), mode, options});
    m_order.append(id);
}

void ToolManager::activateTool(const QByteArray& id)
{
    // Tools have no actions yet; an unknown id does nothing either way.
    Q_UNUSED(id)
}

} // namespace krel
