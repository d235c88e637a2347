#pragma once
// The open document: its library, its scratch files, the per-project data
// of plug-ins, its name and file. Also the project file (".brv"), the
// project's form inside its scratch file and the recent-projects list.
//
// Threading: GUI thread only.

#include "studio/core/event_dispatcher.h"
#include "studio/parameters/graph_address.h"
#include "studio/parameters/unit_manager.h"

#include <QDataStream>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

namespace krel {

class Library;
class ProjectPlugin;
class ScratchManager;

struct RecentProjectInfo
{
    QString name;
    QString path;
    QDateTime timestamp;
};

class Project : public QObject
{
    Q_OBJECT
public:
    // `restoring`: the project is being rebuilt from scratch files after a
    // crash, so the scratch folder keeps what it holds.
    explicit Project(bool restoring = false, QObject* parent = nullptr);
    ~Project() override;

    // The project the application has open, or null. The application
    // object sets it, so that the model's lower floors can find the open
    // library without reaching up.
    static Project* current();
    static void setCurrent(Project* project);

    // The scratch manager's and the library's preparation; called when the
    // project is opened.
    void init();
    QString name() const { return m_name; }
    // A different name sends 134.
    void setName(const QString& name);
    QString path() const { return m_path; }
    void setPath(const QString& path) { m_path = path; }
    Library* library() const { return m_library; }
    ScratchManager* scratchManager() const { return m_scratchManager; }
    ScratchManager* scratch() const { return m_scratchManager; }
    GraphAddress activeGraph() const { return m_activeGraph; }
    // Where records find the graph being edited now; the application
    // installs it (null uninstalls). Without one the stored address is kept.
    static void installActiveGraphSource(std::function<GraphAddress()> source);
    void setActiveGraph(const GraphAddress& address) { m_activeGraph = address; }
    // The plug-in's object for this project, made by the registry on first
    // use; null (and nothing stored) for an id no plug-in registered.
    ProjectPlugin* plugin(const QByteArray& id);

    // The unit that values of a unit group show in when their parameter has
    // no unit of its own.
    Unit defaultUnit(Unit group) const
    {
        switch (int(group)) {
        case 255: return Pixel;
        case 768: return Degree;
        case 3072: return Percent;
        default: return NoUnit;
        }
    }

    // Whether the library changed since the project was saved or read.
    bool isModifiedSinceSave() const;
    // For callers that change the project outside its library.
    void setModifiedSinceSave(bool modified);

    // True only when the project was written. An empty path (a project
    // never saved, for `saveProject`) or a failed write gives false and
    // leaves any earlier file, the project's name and path and the
    // remembered save folder as they were. The caller chooses the path.
    bool saveProject();
    bool saveProjectAs(const QString& path);

    // Reads the project file at `path`; null for an empty path or a file
    // that cannot be read whole. The caller chooses the file. `progress`
    // hears the share read (0 to 100).
    static Project* loadProject(const QString& path, const std::function<void(int)>& progress = {});
    // The file a save dialog offers: the project's own file; for recovered
    // work the file it came from; else its name (without the recovery
    // mark) with the project suffix in `folder`, or `folder` alone.
    QString savePathProposal(const QString& folder) const;

    // Marks a project rebuilt from the scratch files of an ended run: its
    // name gets " (Recovered)" once, its path is cleared so that saving asks
    // where, and the save dialog offers the file the work came from.
    void markRecovered();
    bool isRecovered() const { return m_recovered; }
    QString recoveredPath() const { return m_recoveredPath; }

    void writeToScratchStream(QDataStream& stream);
    bool readFromScratchStream(QDataStream& stream);

    static QVector<RecentProjectInfo> recentProjects();
    static void clearRecentProjects();

    void addEventListener(IEventListener* listener, const QByteArray& key);
    void removeEventListener(IEventListener* listener);

private:
    friend QDataStream& operator<<(QDataStream& stream, Project* project);
    friend QDataStream& operator>>(QDataStream& stream, Project*& project);
    static void addRecentProject(const QString& name, const QString& path);
    void writePlugins(QDataStream& stream) const;
    bool readPlugins(QDataStream& stream);
    void markSaved();
    GraphAddress currentActiveGraph() const;

    EventDispatcher m_listeners;
    QString m_name = QStringLiteral("Untitled Project");
    QString m_path;
    // Set on a recovered project until it is saved: the file it came from.
    bool m_recovered = false;
    QString m_recoveredPath;
    QHash<QByteArray, ProjectPlugin*> m_plugins;
    GraphAddress m_activeGraph;
    // The library's modification count as of the last save or read; a new
    // project has none and counts as modified.
    bool m_everSaved = false;
    quint64 m_savedCount = 0;
    // Whether the last read or save met large raster images: only then does
    // a save encode them ahead on worker threads, a pass that costs as much
    // as the rest of the write and finds nothing in a project without them.
    bool m_largeImagesMet = false;
    Library* m_library = nullptr;
    ScratchManager* m_scratchManager = nullptr;
};

// The project record: int16 version 1, path, name, active graph, scratch
// index, library record, plug-in table (ids in key order).
QDataStream& operator<<(QDataStream& stream, Project* project);
// Makes the project; null with the stream status not Ok for a record that
// cannot be read whole.
QDataStream& operator>>(QDataStream& stream, Project*& project);

} // namespace krel
