// Writes the demo project that the quick-start walkthrough opens
// (":/resources/demo-project.brv"): a vector scene named "Demo" of four
// layers — a rounded rectangle, a star whose corners a chamfer node cuts,
// an ellipse and a torus sector — built with the graph builder, as the
// program's commands build graphs, and saved by the project code itself so
// that the walkthrough reads what this program version writes.
//
// It starts the framework as the program does, loading the plug-in modules
// from the extensions folder beside it, so the build places it next to
// (a link to) the program's extensions folder.
//
//   krel_demo_project <output file>
//   krel_demo_project --resave <project file>
//
// The second form reads a project and saves it back in place, from inside
// its folder, without a window: what a project file holds after one round
// through the project code, so a check can compare it with the file read.

#include "studio/commands/graph_builder.h"
#include "studio/gui/krel_core.h"
#include "studio/core/resource_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/graph/layer.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/node_library_item.h"
#include "studio/plugins/value_types.h"

#include "kernel/geometry/primitives.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

using namespace krel;

namespace demo_project {

QVariant at(double x, double y) { return QVariant::fromValue(point_d(x, y)); }

// Adds a kind on a layer of its own, named as the layer panel shows it.
Node* addShape(GraphicScene* scene, const QByteArray& kind, const QString& layerName,
               const GraphBuilder::Values& values)
{
    GraphBuilder builder(scene, GraphBuilder::InsertOnly | GraphBuilder::CreateLayer | GraphBuilder::SetRenderNode);
    builder.setInitialValues(values);
    builder.addNode(kind);
    builder.finalize();
    Node* node = builder.findAddedNode(kind);
    if (!node || builder.errors() != 0)
        return nullptr;
    node->setName(layerName);
    if (Layer* layer = node->layer())
        layer->setName(layerName);
    return node;
}

bool buildScene(GraphicScene* scene)
{
    // Parameter ids of the vector plug-in's kinds, as their records store them.
    Node* rectangle = addShape(scene, "krel.plugin.node.rectangle", QStringLiteral("Rounded Rectangle"),
                               {{6, at(60, 60)}, {7, 300.0}, {8, 200.0}, {11, 32.0}});
    Node* star = addShape(scene, "krel.plugin.node.star", QStringLiteral("Star"),
                          {{5, at(580, 170)}, {6, 55.0}, {7, 125.0}, {8, 5}, {10, 18.0}});
    Node* ellipse = addShape(scene, "krel.plugin.node.ellipse", QStringLiteral("Ellipse"),
                             {{5, at(210, 440)}, {9, 1}, {7, 150.0}, {8, 95.0}});
    Node* torus = addShape(scene, "krel.plugin.node.torus", QStringLiteral("Torus Sector"),
                           {{5, at(580, 440)}, {6, 120.0}, {10, 30.0}, {11, 300.0}, {12, 45.0}});
    if (!rectangle || !star || !ellipse || !torus)
        return false;
    // The chamfer follows the star in its layer and draws it from then on.
    Node* chamfer = GraphBuilder::appendToNode(QByteArrayLiteral("krel.plugin.node.chamfer"), star,
                                               GraphBuilder::SetRenderNode, {{9, 30.0}});
    if (!chamfer)
        return false;
    chamfer->setName(QStringLiteral("Chamfer"));
    return true;
}

// Reads the project file `name` of the current folder and saves it back
// under that bare name, as the program's project code writes it.
bool readAndSaveBack(KrelCore& core, const QString& name)
{
    core.loadProject(name);
    const bool saved = Project::current() && Project::current()->saveProjectAs(name);
    core.closeProject(false);
    return saved;
}

} // namespace demo_project

int main(int argc, char** argv)
{
    const bool resave = argc == 3 && std::strcmp(argv[1], "--resave") == 0;
    if (argc != 2 && !resave) {
        std::fprintf(stderr, "usage: krel_demo_project <output file>\n"
                             "       krel_demo_project --resave <project file>\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[argc - 1]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    KrelCore core(argc, argv);
    core.init(ResourceManager());
    registerValueTypes();
    const QFileInfo target(output);
    if (resave) {
        if (!QDir::setCurrent(target.absolutePath())) {
            std::fprintf(stderr, "the project's folder does not exist\n");
            return 1;
        }
        if (!demo_project::readAndSaveBack(core, target.fileName())) {
            std::fprintf(stderr, "the project could not be read and saved\n");
            return 1;
        }
        return 0;
    }
    auto* project = new Project(false);
    core.openProject(project);
    auto* scene = new GraphicScene;
    scene->initGraph(800, 600, RGBA8);
    scene->setName(QStringLiteral("Demo"));
    auto* item = new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QStringLiteral("Demo"));
    project->library()->addItem(item, project->library()->rootFolder());
    item->edit();
    if (!demo_project::buildScene(scene)) {
        std::fprintf(stderr, "the vector plug-in's kinds are missing: is its module in the extensions folder?\n");
        core.closeProject(false);
        return 1;
    }
    // The project record keeps the path it was saved to: saved from inside
    // its folder, the file carries its bare name instead of this machine's
    // folders, and a copy saved the same way anywhere gives the same bytes.
    if (!QDir::setCurrent(target.absolutePath())) {
        std::fprintf(stderr, "the output folder does not exist\n");
        core.closeProject(false);
        return 1;
    }
    bool saved = project->saveProjectAs(target.fileName());
    core.closeProject(false);
    // A project read back and saved writes the same bytes again; the file is
    // written in that settled form so the checked-in copy round-trips.
    if (saved)
        saved = demo_project::readAndSaveBack(core, target.fileName());
    if (!saved) {
        std::fprintf(stderr, "the demo project could not be written\n");
        return 1;
    }
    return 0;
}
