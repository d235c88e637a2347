/*
 * Switches the active tool and carries parameter values from one instance to the next and from one
 * run to the next. A triggered action has its container make a tool and pass it to setTool(),
 * which retires the old tool, saves its values under its id and hands the new one what was saved
 * for its own id. init() belongs before the first activation, because loading the file replaces
 * the saved hashes. Closing a project drops the tool but remembers its id, and the next project to
 * open activates it again.
 */
#include "studio/tools/tool_manager.h"
#include "studio/core/core.h"

#include "studio/core/localization.h"
#include "studio/core/logging.h"
#include "studio/core/project_events.h"
#include "studio/core/save_file.h"
#include "studio/document/project.h"
#include "studio/parameters/stored_variant.h"
#include "studio/plugins/iplugin.h"
#include "studio/plugins/plugin_factory.h"

#include <QAction>
#include <QActionGroup>
#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace krel {

struct ToolManager::Impl
{
    QHash<QByteArray, ToolContainer*> containers;
    // QHash has no stable order, so the registration order is kept here; each id is added to both.
    QList<QByteArray> order;
    SavedValues savedValues;
    SavedVersions savedVersions;
    Tool* currentTool = nullptr;
    // Written when a project closes with a tool active; closing without one keeps the earlier id.
    QByteArray lastToolId;
    QActionGroup* actionGroup = nullptr;
    // The colour last announced. It starts invalid, which differs from transparent, so a first
    // tool that reports transparent still leads to clearFrameColor.
    QColor frameColor;
};

ToolManager::ToolManager(QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    // The static local makes the registration run once per process, however many managers are
    // made. Both spellings are registered so that either resolves by name.
    static const bool registered = [] {
        qRegisterMetaType<ToolPtr>("ToolPtr");
        qRegisterMetaType<ToolPtr>("krel::ToolPtr");
        qRegisterMetaType<HelpHint>("HelpHint");
        qRegisterMetaType<HelpHint>("krel::HelpHint");
        return true;
    }();
    Q_UNUSED(registered)
    // The group belongs to the manager's owner (the application object);
    // without one the manager keeps it.
    d->actionGroup = new QActionGroup(parent ? parent : this);
    d->actionGroup->setExclusive(true);
}

ToolManager::~ToolManager()
{
    // Must come first, since it reads the current tool's live values.
    saveSettings();
    Tool* current = d->currentTool;
    // Cleared before the delete, so that currentTool() answers null to anything that asks while
    // the tool is being destroyed.
    d->currentTool = nullptr;
    delete current;
    for (const QByteArray& id : d->order)
        delete d->containers.value(id);
    d->containers.clear();
    delete d->actionGroup;
}

void ToolManager::init()
{
    // A second init() reloads the file, but the unique connections keep the slots from running
    // twice per signal.
    restoreSettings();
    if (ProjectEvents* events = ProjectEvents::current()) {
        connect(events, &ProjectEvents::projectDidOpen, this, &ToolManager::projectDidOpen, Qt::UniqueConnection);
        connect(events, &ProjectEvents::projectWillClose, this, &ToolManager::projectWillClose, Qt::UniqueConnection);
    }
}

void ToolManager::registerPluginTool(const QByteArray& id, ToolFactory factory, ToolEnableMode mode,
                                     const QHash<QString, QVariant>& metadata)
{
    // The first registration wins; the later factory is dropped.
    if (d->containers.contains(id)) {
        qCWarning(lcTools).noquote() << QStringLiteral("Tool already exists with id: ") + QString::fromLatin1(id);
        return;
    }
    auto* container = new ToolContainer(this, id, std::move(factory), mode, metadata);
    if (Localization* localization = core::localization())
        localization->localizeAction(container->action(), id);
    d->actionGroup->addAction(container->action());
    d->containers.insert(id, container);
    d->order.append(id);
}

void ToolManager::activateTool(const QByteArray& id)
{
    ToolContainer* container = d->containers.value(id);
    if (!container)
        return;
    // Going through the action moves the check mark in the exclusive group as well as making the
    // tool. An action that is already checked there still emits triggered, so activating the
    // current id replaces its instance.
    container->action()->activate(QAction::Trigger);
}

// Values and version are stored together, so that setTool() can tell whether the plug-in has
// changed since: values saved under 1.2.0 are not given to a tool whose plug-in now reports 1.3.0.
void ToolManager::storeValues(Tool* tool)
{
    d->savedVersions.insert(tool->id(), toolVersion(tool->id()));
    d->savedValues.insert(tool->id(), tool->parameterValues());
}

void ToolManager::setTool(Tool* tool)
{
    // Without this test, passing the current tool again would delete it below.
    if (tool == d->currentTool)
        return;
    Tool* old = d->currentTool;

    if (old) {
        // The old tool is still the current one while these two calls run.
        old->deactivated();
        old->destroy();
        // Saved before the new tool takes them: a second instance of the
        // same tool starts with the values of the first.
        storeValues(old);
    }
    if (tool) {
        // The fallback marks an id with nothing saved. An empty version would not do: built-in
        // tools report an empty version, so a first-time tool would seem to match and be handed an
        // empty set of values.
        const QVersionNumber saved = d->savedVersions.value(tool->id(), QVersionNumber(999999, 0, 0));
        if (toolVersion(tool->id()) == saved)
            tool->setParameterValues(d->savedValues.value(tool->id()));
    }
    // Set before activated(), so that code run from there already finds the new tool current.
    d->currentTool = tool;
    if (tool) {
        tool->activated();
        // Connected after activated(), so signals sent during it are not relayed; the feedback and
        // frame colour are read back from the tool further down to make up for that.
        connect(tool, &Tool::setFrameColor, this, &ToolManager::toolSetFrameColor);
        connect(tool, &Tool::clearFrameColor, this, &ToolManager::toolClearFrameColor);
        connect(tool, &Tool::hintWasSet, this, &ToolManager::hintChanged);
        connect(tool, &Tool::feedbackWasSet, this, &ToolManager::feedbackChanged);
    }
    emit toolActivated(tool);

    // Deleted after toolActivated, which gives listeners the chance to let go of the old pointer
    // while it is still valid.
    delete old;
    // A listener of toolActivated may have called setTool() itself, and that nested call has then
    // deleted this tool. The pointer is compared before it is used.
    if (!tool || tool != d->currentTool)
        return;
    emit feedbackChanged(tool->feedback());
    const QColor color = tool->viewportFrameColor();
    if (color != d->frameColor) {
        d->frameColor = color;
        if (color == QColor(Qt::transparent))
            emit clearFrameColor();
        else
            emit setFrameColor(color);
    }
}

Tool* ToolManager::currentTool() const { return d->currentTool; }

QAction* ToolManager::actionForToolId(const QByteArray& id) const
{
    ToolContainer* container = d->containers.value(id);
    if (!container) {
        qCWarning(lcTools).noquote() << QStringLiteral("Could not find action: ") + QString::fromLatin1(id);
        return nullptr;
    }
    return container->action();
}

bool ToolManager::hasTool(const QByteArray& id) const { return d->containers.contains(id); }
QList<QByteArray> ToolManager::toolIds() const { return d->order; }

// A missing factory, an empty plug-in id and an unknown plug-in all give the empty version. Two
// empty versions compare equal, so such tools get their saved values back.
QVersionNumber ToolManager::toolVersion(const QByteArray& id)
{
    PluginFactory* plugins = PluginFactory::installed();
    if (!plugins)
        return QVersionNumber();
    const ToolInformation info = plugins->getToolInfo(id);
    IPlugin* plugin = info.pluginId.isEmpty() ? nullptr : plugins->pluginWithId(info.pluginId);
    return plugin ? plugin->version() : QVersionNumber();
}

QString ToolManager::settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/tool.settings");
}

void ToolManager::writeSettings(QDataStream& stream, const SavedValues& values, const SavedVersions& versions)
{
    // readSettings() relies on this order, values before versions.
    stream << values;
    stream << versions;
}

namespace {

// One hash of the settings file, entries as Qt's hash writer puts them.
// The counts come from the file: entries are read one by one, so nothing
// is allocated ahead of the data, and a failed read empties the hash.
template <class Value, class ReadValue>
bool readToolHash(QDataStream& stream, QHash<QByteArray, Value>& hash, ReadValue readValue)
{
    hash.clear();
    quint32 count = 0;
    stream >> count;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QByteArray key;
        stream >> key;
        Value value;
        if (stream.status() != QDataStream::Ok || !readValue(stream, value))
            break;
        // A key that occurs twice keeps its later value.
        hash.insert(key, value);
    }
    if (stream.status() != QDataStream::Ok) {
        hash.clear();
        return false;
    }
    return true;
}

bool readToolValues(QDataStream& stream, QHash<unsigned int, QVariant>& values)
{
    quint32 count = 0;
    stream >> count;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        quint32 id = 0;
        stream >> id;
        QVariant value;
        if (stream.status() != QDataStream::Ok || !readStoredVariant(stream, value))
            break;
        values.insert(id, value);
    }
    if (stream.status() == QDataStream::Ok)
        return true;
    values.clear();
    return false;
}

bool readToolVersion(QDataStream& stream, QVersionNumber& version)
{
    // Version 1.2.3 is stored as the count 3 followed by 1, 2 and 3. A count of 0 gives the empty
    // version of a built-in tool.
    quint32 count = 0;
    stream >> count;
    QVector<int> segments;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        qint32 segment = 0;
        stream >> segment;
        if (stream.status() == QDataStream::Ok)
            segments.append(segment);
    }
    if (stream.status() != QDataStream::Ok)
        return false;
    version = QVersionNumber(std::move(segments));
    return true;
}

} // namespace

bool ToolManager::readSettings(QDataStream& stream, SavedValues& values, SavedVersions& versions)
{
    // If the values fail, the versions are left untouched. If the versions fail, the values stay
    // loaded but find no matching version, so setTool() does not apply them.
    if (!readToolHash(stream, values, readToolValues))
        return false;
    return readToolHash(stream, versions, readToolVersion);
}

ToolManager::SavedValues ToolManager::savedValues() const { return d->savedValues; }
ToolManager::SavedVersions ToolManager::savedVersions() const { return d->savedVersions; }

void ToolManager::saveSettings()
{
    // Other tools were stored when they were replaced; the active one has to be captured now.
    if (d->currentTool)
        storeValues(d->currentTool);
    // A crash while writing keeps the previous file.
    QSaveFile file(settingsPath());
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcTools) << "could not open file for saving.";
        return;
    }
    QDataStream stream(&file);
    writeSettings(stream, d->savedValues, d->savedVersions);
    // A stream error skips the commit, and cancelWriting() discards the temporary file.
    if (stream.status() != QDataStream::Ok || !commitSaveFile(file)) {
        file.cancelWriting();
        qCWarning(lcTools) << "could not save tool settings.";
    }
}

void ToolManager::restoreSettings()
{
    QFile file(settingsPath());
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcTools) << "could not load tool settings file.";
        // Without a file every tool starts from its defaults, as after a
        // file that cannot be read.
        d->savedValues.clear();
        d->savedVersions.clear();
        return;
    }
    QDataStream stream(&file);
    readSettings(stream, d->savedValues, d->savedVersions);
}

void ToolManager::toolSetFrameColor(QColor color)
{
    // Remembered so that setTool() can compare the next tool's colour with the one showing.
    d->frameColor = color;
    emit setFrameColor(color);
}

void ToolManager::toolClearFrameColor()
{
    // Transparent stands for no frame, as in setTool().
    d->frameColor = QColor(Qt::transparent);
    emit clearFrameColor();
}

void ToolManager::projectDidOpen(Project*)
{
    // Empty until a project has closed with a tool active, so the first project opens without
    // activating one from here.
    if (!d->lastToolId.isEmpty())
        activateTool(d->lastToolId);
}

void ToolManager::projectWillClose(Project*)
{
    // The id must be read first, because setTool(nullptr) deletes the tool.
    if (d->currentTool)
        d->lastToolId = d->currentTool->id();
    setTool(nullptr);
}

ToolContainer::ToolContainer(ToolManager* manager, const QByteArray& id, ToolManager::ToolFactory factory,
                             ToolManager::ToolEnableMode mode, const QHash<QString, QVariant>& metadata)
    : QObject(nullptr), m_manager(manager), m_id(id), m_factory(std::move(factory)), m_mode(mode),
      m_metadata(metadata), m_action(new QAction(nullptr))
{
    m_action->setCheckable(true);
    connect(m_action, &QAction::triggered, this, &ToolContainer::actionTriggered);
}

// The action has no parent, so the container deletes it; this also takes it out of the manager's
// action group.
ToolContainer::~ToolContainer() { delete m_action; }

void ToolContainer::actionTriggered()
{
    if (!m_factory || !m_manager)
        return;
    // A factory that returns null leaves the current tool in place.
    if (Tool* tool = m_factory())
        m_manager->setTool(tool);
}

} // namespace krel
