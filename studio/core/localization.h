#pragma once
// Texts, string lists, numbered common texts and keyboard shortcuts by
// dotted id, merged from the language files of the program and its
// plug-ins.

#include "studio/core/resource_manager.h"

#include <QByteArray>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QAction;
class QJsonObject;

namespace krel {

class Command;

// An index into the common texts.
using Translation = int;

struct LanguageInfo {
    QString language;
    QString nativeName;
    QString languageCode;
    QString extra;
};

class Localization : public QObject
{
    Q_OBJECT
public:
    explicit Localization(QObject* parent = nullptr);
    ~Localization() override;

    bool loadFromResource(const Resource& resource);

    QString translateString(const QByteArray& id) const;
    QStringList translateStringList(const QByteArray& id) const;
    QString translateIndex(Translation index) const;
    // Most recently added first.
    QList<QKeySequence> shortcutsForId(const QByteArray& id) const;

    QVector<LanguageInfo> languages() const;
    LanguageInfo activeLanguage() const;
    QString languageCode() const;

    // A localised action without a parent; the caller owns it.
    QAction* createAction(const QByteArray& id) const;
    void localizeAction(QAction* action, const QByteArray& id) const;
    void localizeCommand(Command* command, const QByteArray& id) const;
    // A command's action, for localizeCommand; the commands install it when
    // the library loads.
    using CommandAction = std::function<QAction*(Command*)>;
    static void installCommandAction(CommandAction action);

signals:
    void languageChanged();

private:
    void parseStrings(const QJsonObject& object, const QByteArray& prefix);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
