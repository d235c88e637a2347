/*
 * Ties the open project's own record to the scratch-file system: a static initialiser registers a
 * maker for files found on disk and one for the project that is open. Writing passes the project's
 * state through to the stream. Reading builds a new project that this file owns until takeProject
 * hands it over or the destructor deletes it.
 */
#include "studio/document/project_scratch_file.h"

#include "studio/document/project.h"

namespace krel {

namespace {
[[maybe_unused]] const bool kProjectFilesInstalled =
    ScratchFile::installKind(ScratchFile::ProjectFile, []() -> ScratchFile* { return new ProjectScratchFile(); }) &&
    ScratchFile::installProjectFileMaker([](Project* project) -> std::unique_ptr<ScratchFile> {
        return std::make_unique<ProjectScratchFile>(project);
    });
} // namespace

ProjectScratchFile::ProjectScratchFile() : ScratchFile(QUuid(), ProjectFile, false)
{
    setExtension(QStringLiteral("project"));
}

ProjectScratchFile::ProjectScratchFile(Project* project) : ScratchFile(QUuid(), ProjectFile, true), m_project(project)
{
    setExtension(QStringLiteral("project"));
}

ProjectScratchFile::~ProjectScratchFile()
{
    if (m_ownsProject)
        delete m_project;
}

Project* ProjectScratchFile::takeProject()
{
    Project* project = m_project;
    m_project = nullptr;
    m_ownsProject = false;
    return project;
}

void ProjectScratchFile::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    Q_UNUSED(version)
    if (!readContentHeader(stream, ProjectFile))
        return;
    auto* project = new Project(true);
    // m_project changes only after a whole read, so a failed one leaves an earlier project in
    // place. The stream is marked corrupt if the reader did not mark it, because this method
    // returns nothing.
    if (!project->readFromScratchStream(stream)) {
        delete project;
        if (stream.status() == QDataStream::Ok)
            stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    if (m_ownsProject)
        delete m_project;
    m_project = project;
    m_ownsProject = true;
}

void ProjectScratchFile::writeToStream(QDataStream& stream)
{
    stream << uniqueId() << qint32(ProjectFile);
    if (m_project)
        m_project->writeToScratchStream(stream);
}

} // namespace krel
