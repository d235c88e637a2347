#pragma once
// Menus described by the menu files. Scaffolding: the documents are kept;
// building menus from them comes with the GUI shell.

#include <QJsonDocument>
#include <QList>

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

private:
    QList<QJsonDocument> m_documents;
};

} // namespace krel
