// Writes the demo project that the quick-start walkthrough opens
// (":/resources/demo-project.brv"): a vector scene named "Demo" in the
// library, opened for editing, saved by the project code itself so that the
// walkthrough reads what this program version writes.
//
//   krel_demo_project <output file>

#include "studio/core/krel_core.h"
#include "studio/core/resource_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/node_library_item.h"
#include "studio/plugins/value_types.h"

#include <cstdio>

using namespace krel;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: krel_demo_project <output file>\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    KrelCore core(argc, argv);
    core.init(ResourceManager());
    registerValueTypes();
    auto* project = new Project(false);
    core.openProject(project);
    auto* scene = new GraphicScene;
    scene->initGraph(800, 600, RGBA8);
    scene->setName(QStringLiteral("Demo"));
    auto* item = new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QStringLiteral("Demo"));
    project->library()->addItem(item, project->library()->rootFolder());
    item->edit();
    const bool saved = project->saveProjectAs(output);
    core.closeProject(false);
    if (!saved) {
        std::fprintf(stderr, "the demo project could not be written\n");
        return 1;
    }
    return 0;
}
