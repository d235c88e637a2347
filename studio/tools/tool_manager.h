#pragma once
// Tool kinds by id and the active tool. Scaffolding: registration is kept;
// tool actions and activation come with the tools framework.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace krel {

class Tool;

class ToolManager : public QObject
{
    Q_OBJECT
public:
    enum ToolEnableMode { AlwaysEnabled = 0 };
    // Makes a new tool, which the manager then owns.
    using ToolFactory = std::function<Tool*()>;

    explicit ToolManager(QObject* parent = nullptr) : QObject(parent) {}

    void init() {}
    void registerPluginTool(const QByteArray& id, ToolFactory factory, ToolEnableMode mode,
                            const QHash<QString, QVariant>& options);
    bool hasTool(const QByteArray& id) const { return m_tools.contains(id); }
    QList<QByteArray> toolIds() const { return m_order; }
    void activateTool(const QByteArray& id);

private:
    struct Registration {
        ToolFactory factory;
        ToolEnableMode mode = AlwaysEnabled;
        QHash<QString, QVariant> options;
    };
    QHash<QByteArray, Registration> m_tools;
    QList<QByteArray> m_order;
};

} // namespace krel
