/*
 * Merges language files into tables of texts, lists, common texts and shortcuts, and answers
 * lookups by dotted id. Each loadFromResource adds to what earlier calls left, with parseStrings
 * flattening the nested texts, and then emits languageChanged so that users such as HelpManager
 * can refresh. createAction and localizeCommand both end in localizeAction, which joins these
 * tables with the icons from core::icons(). The lookups don't fail on an unknown id: they return
 * the id itself or an empty result.
 */
#include "studio/core/localization.h"

#include "studio/core/logging.h"
#include "studio/core/icon_factory.h"
#include "studio/core/core.h"
#include "studio/core/installed_hook.h"

#include <QAction>
#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMultiHash>

namespace krel {

namespace {

// The id as text, up to its first zero byte.
QString idText(const QByteArray& id)
{
    return QString::fromLatin1(id.constData(), int(qstrnlen(id.constData(), uint(id.size()))));
}

} // namespace

struct Localization::Impl {
    QHash<QByteArray, QString> strings;
    QHash<QByteArray, QStringList> lists;
    QStringList common;
    // A multi-hash, since one id may have several key sequences.
    QMultiHash<QByteArray, QKeySequence> shortcuts;
    LanguageInfo active;
    QVector<LanguageInfo> languages;
};

Localization::Localization(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {}

Localization::~Localization() = default;

bool Localization::loadFromResource(const Resource& resource)
{
    const QJsonDocument document = resource.loadToJson();
    // Returns before anything is changed or signalled, so a bad file leaves the loaded texts as
    // they were.
    if (!document.isObject()) {
        qCDebug(lcCore).noquote() << resource.path + QStringLiteral(" is malformed JSON");
        return false;
    }
    const QJsonObject root = document.object();
    LanguageInfo info;
    info.languageCode = root.value(QLatin1String("language_code")).toString();
    info.language = root.value(QLatin1String("language")).toString();
    info.nativeName = root.value(QLatin1String("language_native")).toString();

    parseStrings(root.value(QLatin1String("strings")).toObject(), QByteArray());

    const QJsonArray common = root.value(QLatin1String("common")).toArray();
    // Texts are numbered across files: after a first file with 40 of them, the next file's first
    // text has index 40, so the load order decides the indices. Going through QVariant turns
    // numbers into text as well.
    for (const QJsonValue& text : common)
        d->common.append(text.toVariant().toString());

    const QJsonObject shortcuts = root.value(QLatin1String("shortcuts")).toObject();
    for (auto it = shortcuts.constBegin(); it != shortcuts.constEnd(); ++it) {
        const QByteArray id = it.key().toLatin1();
        if (it.value().isArray()) {
            // insert adds and does not replace, so sequences from several files pile up under one
            // id. PortableText makes "Ctrl+S" read the same on every platform.
            for (const QJsonValue& sequence : it.value().toArray())
                d->shortcuts.insert(id, QKeySequence(sequence.toString(), QKeySequence::PortableText));
        } else {
            d->shortcuts.insert(id, QKeySequence(it.value().toString(), QKeySequence::PortableText));
        }
    }

    // The first file with a new language code makes that language active. A later file with the
    // same code, such as a plug-in's, still merges its texts but changes neither the list nor the
    // active language.
    bool known = false;
    for (const LanguageInfo& language : qAsConst(d->languages))
        known = known || language.languageCode == info.languageCode;
    if (!known) {
        d->languages.append(info);
        d->active = info;
    }
    // Comes last because directly connected slots run inside the emit and must find the merged
    // tables and the active language.
    emit languageChanged();
    return true;
}

// Walks the object recursively, with prefix holding the path so far and its closing dot. {"file":
// {"_": "File", "open": {"title": "Open"}}} stores "File" under "file" and "Open" under
// "file.open.title": at "_" the prefix is "file.", and its first 5 - 1 = 4 characters are the id.
// For a "_" at the root, qMax keeps the length at 0 instead of -1.
void Localization::parseStrings(const QJsonObject& object, const QByteArray& prefix)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QByteArray name = it.key().toLatin1();
        const QJsonValue& value = it.value();
        if (value.isObject()) {
            parseStrings(value.toObject(), prefix + name + '.');
        } else if (name == "_") {
            // The text of the enclosing level: the prefix without its dot.
            d->strings.insert(prefix.left(qMax(0, prefix.size() - 1)), value.toString());
        } else if (value.isArray()) {
            QStringList list;
            for (const QJsonValue& element : value.toArray())
                list.append(element.toVariant().toString());
            d->lists.insert(prefix + name, list);
        } else {
            d->strings.insert(prefix + name, value.toString());
        }
    }
}

QString Localization::translateString(const QByteArray& id) const
{
    auto it = d->strings.constFind(id);
    // An untranslated id shows up as its own text, so a missing entry is visible on screen.
    return it == d->strings.constEnd() ? idText(id) : *it;
}

QStringList Localization::translateStringList(const QByteArray& id) const
{
    return d->lists.value(id);
}

QString Localization::translateIndex(Translation index) const
{
    if (index < 0 || index >= d->common.size())
        return QString();
    return d->common.at(index);
}

QList<QKeySequence> Localization::shortcutsForId(const QByteArray& id) const
{
    return d->shortcuts.values(id);
}

QVector<LanguageInfo> Localization::languages() const
{
    return d->languages;
}

LanguageInfo Localization::activeLanguage() const
{
    return d->active;
}

QString Localization::languageCode() const
{
    return d->active.languageCode;
}

QAction* Localization::createAction(const QByteArray& id) const
{
    auto* action = new QAction(nullptr);
    localizeAction(action, id);
    return action;
}

// Can be called again on the same action, for example after a language change. The text and
// shortcuts are set every time, while the tool tip and icon stay as they are when the tables have
// none for the id.
void Localization::localizeAction(QAction* action, const QByteArray& id) const
{
    if (!action)
        return;
    // For "file.open" the text comes from "file.open.title", else from "file.open", which is where
    // parseStrings puts a "_" entry, else from the id itself.
    auto title = d->strings.constFind(id + ".title");
    if (title != d->strings.constEnd())
        action->setText(*title);
    else if (d->strings.contains(id))
        action->setText(d->strings.value(id));
    else
        action->setText(idText(id));

    auto tip = d->strings.constFind(id + ".tool_tip");
    if (tip != d->strings.constEnd())
        action->setToolTip(*tip);

    IconFactory* icons = core::icons();
    // Without this test an unknown id would get an empty icon and wipe one the action already has.
    if (icons && icons->containsIcon(id))
        action->setIcon(icons->createIcon(id, QSize(-1, -1)));
    // An id without shortcuts passes an empty list, which removes those the action had.
    action->setShortcuts(shortcutsForId(id));
    // The keys work only while a widget that holds the action has the focus, so different panels
    // can use the same keys.
    action->setShortcutContext(Qt::WidgetShortcut);
}

void Localization::installCommandAction(CommandAction action)
{
    installedHook<Localization, Localization::CommandAction>() = std::move(action);
}

void Localization::localizeCommand(Command* command, const QByteArray& id) const
{
    // Does nothing until a function is installed. If that function returns null for the command,
    // localizeAction returns at once.
    if (command && installedHook<Localization, Localization::CommandAction>())
        localizeAction(installedHook<Localization, Localization::CommandAction>()(command), id);
}

} // namespace krel
