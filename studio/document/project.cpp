#include "studio/document/project.h"

#include "kernel/raster/raster_record.h"
#include "studio/core/gathered_writes.h"
#include "studio/core/logging.h"
#include "studio/core/notifier.h"
#include "studio/core/program_version.h"
#include "studio/core/save_file.h"
#include "studio/core/scratch_file.h"
#include "studio/core/scratch_manager.h"
#include "studio/core/version_header.h"
#include "studio/document/library.h"
#include "studio/graph/node.h"
#include "studio/graph/stamp_batch.h"
#include "studio/parameters/event_code.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/project_plugin.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#include <algorithm>

namespace krel {

namespace {
Project* s_currentProject = nullptr;
// Files of earlier versions have another layout.
const QVersionNumber kOldestProjectVersion(1, 1, 3);
constexpr int kMostRecentProjects = 6;

std::function<GraphAddress()>& activeGraphSource()
{
    static std::function<GraphAddress()> source;
    return source;
}

const QString kRecoveredMark = QStringLiteral(" (Recovered)");

void projectLoadFailed(const QString& path, const QString& why)
{
    qCWarning(lcDocument).noquote() << QStringLiteral("could not load file from path: ") + path + QStringLiteral(" (") +
                                           why + QLatin1Char(')');
    Notifier::notifyAlert(QStringLiteral("The project could not be opened: ") + why);
}
} // namespace

Project::Project(bool restoring, QObject* parent) : QObject(parent)
{
    m_scratchManager = new ScratchManager(this, restoring);
    m_library = new Library(this);
}

Project::~Project()
{
    if (s_currentProject == this)
        setCurrent(nullptr);
    qDeleteAll(m_plugins);
    m_plugins.clear();
    // Caches read with the project's index that no cache manager took go
    // first, while the nodes they were read for still exist.
    m_scratchManager->deleteUnclaimedFiles(ScratchFile::CacheFile);
    // Node items own their scratch files and take them along.
    delete m_library;
    // Files read from a project that no item claimed belong to nobody else.
    ScratchManager* manager = m_scratchManager;
    const QList<ScratchFile*> orphans = manager->scratchFiles().values();
    for (ScratchFile* file : orphans) {
        manager->removeScratchFile(file);
        delete file;
    }
    delete manager;
}

Project* Project::current()
{
    return s_currentProject;
}

void Project::setCurrent(Project* project)
{
    s_currentProject = project;
    ScratchManager::setCurrent(project ? project->scratchManager() : nullptr);
}

void Project::installActiveGraphSource(std::function<GraphAddress()> source)
{
    activeGraphSource() = std::move(source);
}

GraphAddress Project::currentActiveGraph() const
{
    return activeGraphSource() ? activeGraphSource()() : m_activeGraph;
}

void Project::init()
{
    m_scratchManager->init();
    m_library->init();
}

void Project::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    m_listeners.dispatch(ProjectNameChanged, this, nullptr, nullptr);
}

ProjectPlugin* Project::plugin(const QByteArray& id)
{
    if (ProjectPlugin* existing = m_plugins.value(id, nullptr))
        return existing;
    PluginFactory* factory = PluginFactory::current();
    ProjectPlugin* made = factory ? factory->createProjectPlugin(id) : nullptr;
    if (made)
        m_plugins.insert(id, made);
    return made;
}

bool Project::isModifiedSinceSave() const
{
    return !m_everSaved || m_savedCount != m_library->modificationCount();
}

void Project::setModifiedSinceSave(bool modified)
{
    if (modified)
        m_everSaved = false;
    else
        markSaved();
}

void Project::markSaved()
{
    m_everSaved = true;
    m_savedCount = m_library->modificationCount();
}

void Project::addEventListener(IEventListener* listener, const QByteArray& key)
{
    m_listeners.addListener(listener, key);
}

void Project::removeEventListener(IEventListener* listener)
{
    m_listeners.removeListener(listener);
}

bool Project::saveProject()
{
    return saveProjectAs(m_path);
}

bool Project::saveProjectAs(const QString& path)
{
    m_listeners.dispatch(ProjectWillSave, this, nullptr, nullptr);
    // Choosing a file is the asking command's business; the model only
    // writes where it is told.
    if (path.isEmpty()) {
        qCWarning(lcDocument) << "could not save the project: no path was given";
        return false;
    }
    // The record names the project's file, so the new name and path are in
    // place while it is written; a failed save puts the old ones back, so
    // the title and the next Save never name a file that was not written.
    // The record copies the records its scratch files hold from the files
    // the autosave committed: none is still being written.
    ScratchManager::waitForCommits();
    const QString previousName = m_name;
    const QString previousPath = m_path;
    m_name = QFileInfo(path).fileName();
    m_path = path;

    // The old file is replaced only by a complete new one: a failed open,
    // write or commit leaves it as it was.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        GatheredWrites gathered(&file);
        QDataStream stream(&gathered);
        // Where the project is known to hold large rasters, they are encoded
        // first, on worker threads, from a pass over the same record whose
        // bytes are dropped; the write then finds their bytes instead of
        // encoding them one after another.
        const auto write = [this](QDataStream& out) { out << programVersion() << this << currentActiveGraph(); };
        const quint64 metBefore = largeRecordImagesMet();
        if (m_largeImagesMet)
            writeWithRecordImagesAhead(stream, write);
        else
            write(stream);
        m_largeImagesMet = largeRecordImagesMet() != metBefore;
        ok = stream.status() == QDataStream::Ok && gathered.finish() && commitSaveFile(file);
    }
    if (!ok) {
        file.cancelWriting();
        m_name = previousName;
        m_path = previousPath;
        qCWarning(lcDocument).noquote() << QStringLiteral("could not save file to path: ") + path;
        Notifier::notifyAlert(QStringLiteral("could not save file to path: ") + path);
        return false;
    }
    {
        QSettings store;
        store.beginGroup(QStringLiteral("app"));
        store.setValue(QStringLiteral("savepath"), QFileInfo(path).absolutePath());
    }
    // Written work is no longer recovered work.
    m_recovered = false;
    m_recoveredPath.clear();
    markSaved();
    qCDebug(lcDocument).noquote() << QStringLiteral("file successfully saved to path: ") + m_path;
    addRecentProject(m_name, m_path);
    m_listeners.dispatch(ProjectSaved, this, nullptr, nullptr);
    return true;
}

Project* Project::loadProject(const QString& path, const std::function<void(int)>& progress)
{
    if (path.isEmpty())
        return nullptr;
    if (QFileInfo(path).suffix().compare(QStringLiteral("brv"), Qt::CaseInsensitive) != 0)
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcDocument).noquote() << QStringLiteral("could not load file from path: ") + path;
        return nullptr;
    }
    if (progress)
        progress(0);
    const StampBatch stamps;
    QDataStream stream(&file);
    QVersionNumber version;
    readVersionNumber(stream, version);
    if (stream.status() != QDataStream::Ok) {
        projectLoadFailed(path, QStringLiteral("the file is damaged"));
        return nullptr;
    }
    if (version < kOldestProjectVersion) {
        qCWarning(lcDocument).noquote() << QStringLiteral("could not load file from path: ") + path +
                                               QStringLiteral(" (written by version ") + version.toString() +
                                               QLatin1Char(')');
        Notifier::notifyAlert(QStringLiteral("Project incompatible with current version. Trying using Version "
                                             "1.1.0 of Brevancor Designer to open the file."));
        return nullptr;
    }
    if (version > programVersion()) {
        projectLoadFailed(path, QStringLiteral("it was written by a newer version of Brevancor (") +
                                    version.toString() + QLatin1Char(')'));
        return nullptr;
    }
    Project* project = nullptr;
    const quint64 damagedBefore = damagedNodeBodiesRead();
    const quint64 metBefore = largeRecordImagesMet();
    // The large rasters' images are decoded ahead on worker threads from a
    // scan of the file, and the read takes those it meets.
    readWithRecordImagesAhead(path, [&stream, &project] { stream >> project; });
    if (project)
        project->m_largeImagesMet = largeRecordImagesMet() != metBefore;
    if (progress)
        progress(90);
    GraphAddress trailing;
    if (project && stream.status() == QDataStream::Ok)
        stream >> trailing;
    if (!project || stream.status() != QDataStream::Ok) {
        delete project;
        projectLoadFailed(path, QStringLiteral("the file is damaged or holds kinds this program does not know"));
        return nullptr;
    }
    // Every length held, but a node inside could not be read whole: opening
    // the rest would show damaged work as if it were all there, and the next
    // save would write the loss over the file.
    if (damagedNodeBodiesRead() != damagedBefore) {
        delete project;
        projectLoadFailed(path, QStringLiteral("the file is damaged"));
        return nullptr;
    }
    // The project lives where it was read from: a path stored in a file that
    // came from elsewhere must never make Save write to that other place.
    project->m_path = QFileInfo(path).absoluteFilePath();
    if (progress)
        progress(100);
    return project;
}

void Project::writePlugins(QDataStream& stream) const
{
    QList<QByteArray> ids = m_plugins.keys();
    std::sort(ids.begin(), ids.end());
    stream << qint32(ids.size());
    for (const QByteArray& id : qAsConst(ids))
        stream << id << m_plugins.value(id);
}

bool Project::readPlugins(QDataStream& stream)
{
    qint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok || count < 0) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    QHash<QByteArray, ProjectPlugin*> read;
    for (qint32 i = 0; i < count; ++i) {
        QByteArray id;
        ProjectPlugin* plugin = nullptr;
        stream >> id >> plugin;
        if (!plugin || stream.status() != QDataStream::Ok) {
            delete plugin;
            qDeleteAll(read);
            if (stream.status() == QDataStream::Ok)
                stream.setStatus(QDataStream::ReadCorruptData);
            return false;
        }
        delete read.value(id, nullptr);
        read.insert(id, plugin);
    }
    qDeleteAll(m_plugins);
    m_plugins = read;
    return true;
}

QString Project::savePathProposal(const QString& folder) const
{
    if (!m_path.isEmpty())
        return m_path;
    if (!m_recoveredPath.isEmpty())
        return m_recoveredPath;
    QString name = m_name;
    if (m_recovered && name.endsWith(kRecoveredMark))
        name.chop(kRecoveredMark.size());
    return name.isEmpty() ? folder : folder + QLatin1Char('/') + name + QStringLiteral(".brv");
}

void Project::markRecovered()
{
    // Work recovered again after a second crash keeps the file it came from
    // (its scratch form carries it) and its one mark.
    if (!m_path.isEmpty())
        m_recoveredPath = m_path;
    m_path.clear();
    m_recovered = true;
    if (!m_name.endsWith(kRecoveredMark))
        setName(m_name + kRecoveredMark);
}

void Project::writeToScratchStream(QDataStream& stream)
{
    // The scratch form names the file the work belongs to, also while a
    // recovered project has no path of its own yet.
    stream << (m_path.isEmpty() ? m_recoveredPath : m_path) << m_name << m_library;
    writePlugins(stream);
    stream << currentActiveGraph();
}

bool Project::readFromScratchStream(QDataStream& stream)
{
    QString path;
    QString name;
    stream >> path >> name;
    auto* library = new Library(this);
    Library* reading = library;
    stream >> reading;
    if (stream.status() != QDataStream::Ok) {
        delete library;
        return false;
    }
    QHash<QByteArray, ProjectPlugin*> previous = m_plugins;
    m_plugins.clear();
    if (!readPlugins(stream)) {
        m_plugins = previous;
        delete library;
        return false;
    }
    qDeleteAll(previous);
    GraphAddress active;
    stream >> active;
    if (stream.status() != QDataStream::Ok) {
        delete library;
        return false;
    }
    m_path = path;
    m_name = name;
    delete m_library;
    m_library = library;
    m_activeGraph = active;
    m_library->restore(this);
    markSaved();
    return true;
}

QDataStream& operator<<(QDataStream& stream, Project* project)
{
    stream << qint16(1) << project->m_path << project->m_name << project->currentActiveGraph();
    project->m_scratchManager->writeToStream(stream);
    stream << project->m_library;
    project->writePlugins(stream);
    return stream;
}

QDataStream& operator>>(QDataStream& stream, Project*& project)
{
    project = nullptr;
    qint16 version = 0;
    stream >> version;
    if (stream.status() != QDataStream::Ok)
        return stream;
    if (version != 1) {
        qCWarning(lcDocument) << "unknown project record version" << version;
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    auto* read = new Project(false);
    stream >> read->m_path >> read->m_name >> read->m_activeGraph;
    if (stream.status() == QDataStream::Ok)
        read->m_scratchManager->readFromStream(stream);
    if (stream.status() == QDataStream::Ok) {
        Library* library = read->m_library;
        stream >> library;
    }
    if (stream.status() == QDataStream::Ok)
        read->readPlugins(stream);
    if (stream.status() != QDataStream::Ok) {
        delete read;
        return stream;
    }
    read->m_library->restore(read);
    read->markSaved();
    project = read;
    return stream;
}

QVector<RecentProjectInfo> Project::recentProjects()
{
    QVector<RecentProjectInfo> list;
    QSettings store;
    store.beginGroup(QStringLiteral("recent-projects"));
    const int size = store.beginReadArray(QStringLiteral("projects"));
    for (int i = 0; i < size; ++i) {
        store.setArrayIndex(i);
        RecentProjectInfo info{store.value(QStringLiteral("name")).toString(),
                               store.value(QStringLiteral("path")).toString(),
                               store.value(QStringLiteral("timestamp")).toDateTime()};
        if (QFileInfo(info.path).isFile())
            list.append(info);
    }
    store.endArray();
    return list;
}

void Project::clearRecentProjects()
{
    QSettings store;
    store.remove(QStringLiteral("recent-projects"));
    store.sync();
}

void Project::addRecentProject(const QString& name, const QString& path)
{
    QVector<RecentProjectInfo> list = recentProjects();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const RecentProjectInfo& i) { return i.path == path; }),
               list.end());
    list.prepend(RecentProjectInfo{name, path, QDateTime::currentDateTimeUtc()});
    while (list.size() > kMostRecentProjects)
        list.removeLast();
    QSettings store;
    store.remove(QStringLiteral("recent-projects"));
    store.beginGroup(QStringLiteral("recent-projects"));
    store.beginWriteArray(QStringLiteral("projects"), list.size());
    for (int i = 0; i < list.size(); ++i) {
        store.setArrayIndex(i);
        store.setValue(QStringLiteral("name"), list.at(i).name);
        store.setValue(QStringLiteral("path"), list.at(i).path);
        store.setValue(QStringLiteral("timestamp"), list.at(i).timestamp);
    }
    store.endArray();
}

} // namespace krel
