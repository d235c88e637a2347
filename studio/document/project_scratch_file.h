#pragma once
// The scratch file of the open project's own record, which crash recovery
// reads back.
//
// Threading: GUI thread only.

#include "studio/core/scratch_file.h"

namespace krel {

class Project;

// The project without its graphs (those are in the node files). A project
// the file read is the file's to give away or delete; one it was made for
// belongs to whoever made it.
class ProjectScratchFile : public ScratchFile
{
public:
    ProjectScratchFile();
    explicit ProjectScratchFile(Project* project);
    ~ProjectScratchFile() override;

    // Never read back over an open project: a project file is read only
    // by recovery, through readFromStream.
    void loadIntoMemory() override {}
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    Project* project() const { return m_project; }
    // Hands the project read over to the caller.
    Project* takeProject();

private:
    Project* m_project = nullptr;
    bool m_ownsProject = false;
};

} // namespace krel
