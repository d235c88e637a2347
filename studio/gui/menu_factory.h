#pragma once
// Menus described by the menu files. Scaffolding: the documents are kept;
// building menus from them comes with the GUI shell.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMenu>
#include <QObject>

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

private:
    QList<QJsonDocument> m_documents;
};

} // namespace krel
