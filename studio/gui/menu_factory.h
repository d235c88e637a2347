#pragma once
// Menus described by the menu files. Scaffolding: the documents are kept;
// building menus from them comes with the GUI shell.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QToolBar>

#include "studio/commands/command.h"
#include "studio/commands/command_container.h"

namespace krel {

class MenuFactory
{
public:
    void parseMenuJson(const QJsonDocument& document, bool merge)
    {
        Q_UNUSED(merge)
        if (document.isObject())
            m_documents.append(document);
    }
    const QList<QJsonDocument>& documents() const { return m_documents; }

    // Scaffolding (least version): adds one action per entry of the
    // definition with the id (its "title", else its "id"); commands and
    // sub-menus come with the GUI shell. An unknown id adds nothing.
    void populateMenu(QMenu* menu, const QByteArray& id, QObject* container) const
    {
        Q_UNUSED(container)
        if (!menu)
            return;
        const QString key = QString::fromUtf8(id);
        for (const QJsonDocument& document : m_documents) {
            const QJsonValue definition = document.object().value(key);
            if (!definition.isObject())
                continue;
            for (const QJsonValue& entry : definition.toObject().value(QStringLiteral("items")).toArray()) {
                const QJsonObject item = entry.toObject();
                const QString title = item.value(QStringLiteral("title")).toString(item.value(QStringLiteral("id")).toString());
                if (!title.isEmpty())
                    menu->addAction(title);
            }
            return;
        }
    }

    // Scaffolding (least version): menus of the first definition with the
    // id, each holding its commands (made in the container when given) and
    // dividers; the full item model comes with the menu definitions.
    void populateMenuBar(QMenuBar* bar, const QByteArray& id, CommandContainer* container) const
    {
        if (!bar)
            return;
        for (const QJsonValue& entry : items(id)) {
            const QJsonObject item = entry.toObject();
            if (item.value(QStringLiteral("type")).toString() != QLatin1String("menu"))
                continue;
            auto* menu = new QMenu(item.value(QStringLiteral("text")).toString(item.value(QStringLiteral("id")).toString()), bar);
            fill(menu, item.value(QStringLiteral("items")).toArray(), container);
            bar->addMenu(menu);
        }
    }
    void populateToolBar(QToolBar* bar, const QByteArray& id, CommandContainer* container) const
    {
        if (!bar)
            return;
        for (const QJsonValue& entry : items(id)) {
            const QJsonObject item = entry.toObject();
            if (item.value(QStringLiteral("type")).toString() == QLatin1String("command")) {
                if (QAction* action = commandAction(item, container))
                    bar->addAction(action);
            }
        }
    }

private:
    QJsonArray items(const QByteArray& id) const
    {
        const QString key = QString::fromUtf8(id);
        for (const QJsonDocument& document : m_documents) {
            for (const QJsonValue& entry : document.object().value(QStringLiteral("menus")).toArray()) {
                if (entry.toObject().value(QStringLiteral("id")).toString() == key)
                    return entry.toObject().value(QStringLiteral("items")).toArray();
            }
        }
        return {};
    }
    static QAction* commandAction(const QJsonObject& item, CommandContainer* container)
    {
        if (!container)
            return nullptr;
        const QByteArray command = item.value(QStringLiteral("id")).toString().toUtf8();
        if (QAction* action = container->actionForCommandId(command))
            return action;
        Command* made = container->createCommand(command);
        return made ? made->action() : nullptr;
    }
    static void fill(QMenu* menu, const QJsonArray& entries, CommandContainer* container)
    {
        for (const QJsonValue& entry : entries) {
            const QJsonObject item = entry.toObject();
            const QString type = item.value(QStringLiteral("type")).toString();
            if (type == QLatin1String("divider"))
                menu->addSeparator();
            else if (type == QLatin1String("command")) {
                if (QAction* action = commandAction(item, container))
                    menu->addAction(action);
            }
        }
    }

    QList<QJsonDocument> m_documents;
};

} // namespace krel
