#include "studio/document/project.h"

#include "studio/core/logging.h"
#include "studio/core/scratch_manager.h"
#include "studio/document/library.h"

#include <QDebug>
#include <QFileDialog>
#include <QSettings>

namespace krel {

Project::Project(bool restoring, QObject* parent) : QObject(parent)
{
    m_scratchManager = new ScratchManager(this, restoring);
    m_library = new Library(this);
}

namespace {
Project* s_currentProject = nullptr;
}

Project::~Project()
{
    if (s_currentProject == this)
        setCurrent(nullptr);
    delete m_library;
    // The library's items own the node scratch files; the manager goes last
    // so that they can leave it.
    delete m_scratchManager;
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

void Project::init()
{
    m_library->init();
}

bool Project::saveProject()
{
    return saveProjectAs(m_path);
}

bool Project::saveProjectAs(const QString& requested)
{
    QString path = requested;
    if (path.isEmpty()) {
        QSettings store;
        store.beginGroup(QStringLiteral("app"));
        path = QFileDialog::getSaveFileName(nullptr, QStringLiteral("Save Project"),
                                            store.value(QStringLiteral("savepath")).toString(),
                                            QStringLiteral("Brevancor Project (*.brv)"));
        if (path.isEmpty())
            return false;
    }
    // The project file format comes with the document model; until then
    // nothing can be written and the save reports failure.
    qCWarning(lcDocument).noquote() << QStringLiteral("could not save file to path: ") + path;
    return false;
}

Project* Project::loadProject(const QString& requested)
{
    QString path = requested;
    if (path.isEmpty()) {
        QSettings store;
        store.beginGroup(QStringLiteral("app"));
        path = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Project"),
                                            store.value(QStringLiteral("loadpath")).toString(),
                                            QStringLiteral("*.brv"));
        if (path.isEmpty())
            return nullptr;
    }
    // The project file format comes with the document model.
    qCWarning(lcDocument).noquote() << QStringLiteral("could not load file from path: ") + path;
    return nullptr;
}

} // namespace krel
