// The demo project the walkthrough opens, tried as a new user would: the
// program's resource loads, its scene shows in the viewport panel and the
// walkthrough selects the chamfer node; the checked-in file reads and
// writes back byte for byte; and what the generator writes today holds the
// same graph as the checked-in file.

#include "studio/widgets/widget_fixture.h"
#include "studio/core/core.h"
#include "support/child_process.h"

#include "studio/document/project.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/gui/panel.h"
#include "studio/gui/quick_start_widget.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/parameters/graph_address.h"
#include "studio/parameters/parameter.h"
#include "studio/viewport/graphic_scene_layer.h"
#include "studio/viewport/viewport_controller.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>


namespace krel::test {
namespace demo_project_test {

const QString kDemo = QStringLiteral(":/resources/demo-project.brv");
const QByteArray kChamfer = QByteArrayLiteral("krel.plugin.node.chamfer");

QByteArray valueBytes(const QVariant& value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << value;
    return bytes.toHex();
}

QString labelOf(Node* node)
{
    if (!node)
        return QStringLiteral("-");
    const QString layer = node->layer() ? node->layer()->name() : QString();
    return QStringLiteral("%1 %2 [%3]").arg(QString::fromLatin1(node->nodeType()), node->name(), layer);
}

// A description of the graph that ignores what each load makes afresh
// (unique ids): each node's kind, name, layer name and parameter
// values, and each connection between named ports, sorted.
QStringList describe(Graph* graph)
{
    QStringList lines;
    if (!graph)
        return lines;
    for (Node* node : graph->nodes()) {
        const QString label = labelOf(node);
        lines << label;
        for (Parameter* parameter : node->parameters()) {
            // Addresses name other nodes by unique ids, made afresh on load.
            if (parameter->value().userType() == qMetaTypeId<GraphAddress>())
                continue;
            lines << label + QStringLiteral(" #%1 = ").arg(parameter->id())
                         + QString::fromLatin1(valueBytes(parameter->value()));
        }
        for (Port* port : node->dataOutputPorts())
            for (Port* to : port->connections())
                lines << label + QStringLiteral(" :%1 -> ").arg(port->id()) + labelOf(to->node())
                             + QStringLiteral(" :%1").arg(to->id());
    }
    lines.sort();
    return lines;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DemoProject : public WidgetTest
{
protected:
    void TearDown() override
    {
        core::selection()->clearSelection();
        if (Project::current())
            core().closeProject(false);
        settle();
        WidgetTest::TearDown();
    }

    static GraphicSceneLayer* vectorLayerOf(ViewportController* c)
    {
        if (!c)
            return nullptr;
        for (ViewportLayer* layer : c->layers())
            if (auto* vector = dynamic_cast<GraphicSceneLayer*>(layer))
                return vector;
        return nullptr;
    }
};

TEST_F(DemoProject, TheWalkthroughShowsTheDemoSceneWithItsChamferSelected)
{
    ASSERT_TRUE(QFile::exists(kDemo)) << "the program's resources carry the demo project";
    ASSERT_EQ(Project::current(), nullptr);
    QPointer<QuickStartWidget> walkthrough = new QuickStartWidget;
    walkthrough->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(walkthrough));
    settle();
    EXPECT_TRUE(walkthrough->loadedDemo());
    ASSERT_NE(Project::current(), nullptr);
    auto* scene = dynamic_cast<GraphicScene*>(core().graph());
    ASSERT_NE(scene, nullptr) << "the demo's scene is the active graph";
    EXPECT_EQ(scene->name(), QStringLiteral("Demo"));

    QStringList layers;
    for (Node* node : scene->nodes())
        if (auto* layer = dynamic_cast<Layer*>(node))
            layers << layer->name();
    layers.sort();
    EXPECT_EQ(layers, (QStringList {QStringLiteral("Ellipse"), QStringLiteral("Rounded Rectangle"),
                                    QStringLiteral("Star"), QStringLiteral("Torus Sector")}));

    const QList<Node*> selected = core::selection()->currentNodeSelection();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first()->nodeType(), kChamfer);
    // The chamfer cuts the star's corners and draws its layer.
    Node* star = selected.first()->previousNode(0);
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->nodeType(), QByteArrayLiteral("krel.plugin.node.star"));
    ASSERT_NE(selected.first()->layer(), nullptr);
    EXPECT_EQ(selected.first()->layer()->name(), QStringLiteral("Star"));

    // The viewport panel shows the evaluated vector scene.
    ViewportController* viewport = nullptr;
    for (ViewportController* c : core().gui()->viewports())
        viewport = c;
    ASSERT_NE(viewport, nullptr);
    GraphicSceneLayer* vector = vectorLayerOf(viewport);
    EXPECT_TRUE(spinUntil([&] {
        CacheController* controller = core::controller();
        return vector && vector->isEnabled() && controller && !controller->isEvaluating()
               && controller->cacheData().data() && controller->cacheData().dataType() == DataGraphic;
    }));

    // Ending the walkthrough closes the demo again.
    walkthrough->cancel();
    settle();
    EXPECT_TRUE(walkthrough.isNull());
    EXPECT_EQ(Project::current(), nullptr);
}

// Loading the checked-in file and saving it again keeps everything the
// file says about its graph. Byte for byte the copy differs today: each load
// gives the layers' parent addresses fresh unique ids, and an open program
// adds its viewports' layer lists in hash order (left for the project code).
TEST_F(DemoProject, TheCheckedInFileSavesBackToTheSameGraph)
{
    const QByteArray original = fileBytes(kDemo);
    ASSERT_FALSE(original.isEmpty());
    core().loadProject(kDemo);
    ASSERT_NE(Project::current(), nullptr);
    settle();
    const QStringList loaded = describe(core().graph());
    // Saved from inside its folder, as the generator saves it, the record
    // keeps the bare file name rather than a machine's folders.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const bool saved = Project::current()->saveProjectAs(QStringLiteral("demo-project.brv"));
    QDir::setCurrent(previous);
    ASSERT_TRUE(saved);
    const QByteArray copy = fileBytes(dir.filePath(QStringLiteral("demo-project.brv")));
    // The file names itself by its bare name, as the checked-in one does.
    EXPECT_EQ(copy.left(90), original.left(90));
    core().closeProject(false);
    settle();
    core().loadProject(dir.filePath(QStringLiteral("demo-project.brv")));
    ASSERT_NE(Project::current(), nullptr);
    EXPECT_FALSE(loaded.isEmpty());
    EXPECT_EQ(describe(core().graph()).join(QLatin1Char('\n')).toStdString(),
              loaded.join(QLatin1Char('\n')).toStdString());
}

// Read and saved back by the project code without a window (a window adds
// its viewports' state and the evaluated pictures), the file is unchanged to
// the byte: nothing in it is made afresh on reading or writing.
TEST_F(DemoProject, ReadAndSavedBackTheCheckedInFileKeepsEveryByte)
{
    const QByteArray original = fileBytes(kDemo);
    ASSERT_FALSE(original.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("demo-project.brv"));
    {
        QFile out(copy);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(original), original.size());
    }
    for (int round = 0; round < 2; ++round) {
        QProcess generator;
        generator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        generator.start(QStringLiteral(KREL_DEMO_GENERATOR), {QStringLiteral("--resave"), copy});
        ASSERT_TRUE(generator.waitForFinished(120000));
        ASSERT_EQ(generator.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(generator.exitCode(), 0);
        const QByteArray saved = fileBytes(copy);
        ASSERT_EQ(saved.size(), original.size()) << "round " << round;
        EXPECT_TRUE(saved == original) << "round " << round;
    }
}

// The demo project as it was written while every graphic carried its
// material's full record: it opens as the same graph as the checked-in
// file, and saved again it keeps its bytes but for the empty graphics made
// afresh while reading, which now go in the short form.
TEST_F(DemoProject, AFileOfFullDefaultMaterialsOpensAsTheSameGraph)
{
    const QString older = QStringLiteral(KREL_TEST_VIEWPORT_DIR "/demo-project-full-materials.brv");
    const QByteArray olderBytes = fileBytes(older);
    ASSERT_FALSE(olderBytes.isEmpty());
    const QByteArray current = fileBytes(kDemo);
    EXPECT_LT(current.size(), olderBytes.size());

    const auto graphOf = [this](const QString& path) {
        core().loadProject(path);
        settle();
        const QStringList graph = Project::current() ? describe(core().graph()) : QStringList();
        core().closeProject(false);
        settle();
        return graph.join(QLatin1Char('\n')).toStdString();
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("demo-project.brv"));
    {
        QFile out(copy);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(olderBytes), olderBytes.size());
    }
    const std::string olderGraph = graphOf(copy);
    EXPECT_FALSE(olderGraph.empty());
    EXPECT_EQ(olderGraph, graphOf(kDemo));

    // Read and saved back without a window, as the checked-in file is.
    QProcess generator;
    generator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    generator.start(QStringLiteral(KREL_DEMO_GENERATOR), {QStringLiteral("--resave"), copy});
    ASSERT_TRUE(generator.waitForFinished(120000));
    ASSERT_EQ(generator.exitCode(), 0);
    const QByteArray saved = fileBytes(copy);
    EXPECT_LT(saved.size(), olderBytes.size());
    EXPECT_GE(saved.size(), current.size());
    EXPECT_EQ(graphOf(copy), olderGraph);
}

TEST_F(DemoProject, TheGeneratorWritesTheGraphThatIsCheckedIn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fresh = dir.filePath(QStringLiteral("fresh.brv"));
    QProcess generator;
    generator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    generator.start(QStringLiteral(KREL_DEMO_GENERATOR), {fresh});
    ASSERT_TRUE(generator.waitForFinished(120000));
    ASSERT_EQ(generator.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(generator.exitCode(), 0);

    // Each file is opened as the program opens a project, and closed again.
    const auto graphOf = [this](const QString& path) {
        core().loadProject(path);
        settle();
        const QStringList lines = describe(core().graph());
        if (Project::current())
            core().closeProject(false);
        settle();
        return lines;
    };
    const QStringList expected = graphOf(kDemo);
    const QStringList actual = graphOf(fresh);
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(actual.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    // Five kinds of the vector plug-in, the chamfer fed by the star.
    EXPECT_EQ(expected.filter(QStringLiteral(" -> krel.plugin.node.chamfer")).size(), 1)
        << expected.join(QLatin1Char('\n')).toStdString();
    for (const char* kind : {"krel.plugin.node.rectangle", "krel.plugin.node.star", "krel.plugin.node.ellipse",
                             "krel.plugin.node.torus", "krel.plugin.node.chamfer"})
        EXPECT_TRUE(std::any_of(expected.begin(), expected.end(),
                                [&](const QString& line) { return line.startsWith(QLatin1String(kind) + ' '); }))
            << kind;
}

} // namespace demo_project_test
} // namespace krel::test
