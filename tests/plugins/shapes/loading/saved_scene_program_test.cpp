// Vector nodes written and read again in the running program: an ellipse
// made new or read from a record of an older format that lacks some of
// today's parameters, and a saved project of an ellipse and a chamfered
// rectangle joined by a union with a star and its linear clone. None asks
// its node for a parameter it does not have (the lookup logs each one it
// misses), and every value comes back.

#include "shapes_program_fixture.h"

#include "studio/commands/command.h"
#include "studio/core/core.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/graph/graph.h"
#include "studio/commands/graph_utils.h"
#include "studio/nodes/node_library_item.h"
#include "studio/plugins/plugin_factory.h"
#include "support/log_capture.h"

#include <QDataStream>
#include <QTemporaryDir>

#include <algorithm>

#include <memory>
#include <optional>

namespace krel::test {
namespace saved_scene_program_test {

// Makes vector nodes, writes them to a byte record or a project file, reads them back and compares
// the two sides. Two measures serve the tests: missingLookups counts the failed parameter lookups
// a LogCapture has caught, and valueBytes turns a value into bytes, which valuesOf gathers into
// one line of text per node. Each capture starts just before the step under test, so the set-up
// adds nothing to the count.
const QByteArray kEllipse = QByteArrayLiteral("krel.plugin.node.ellipse");
const QByteArray kStar = QByteArrayLiteral("krel.plugin.node.star");
const QByteArray kRectangle = QByteArrayLiteral("krel.plugin.node.rectangle");
const QByteArray kChamfer = QByteArrayLiteral("krel.plugin.node.chamfer");
const QByteArray kCloneLinear = QByteArrayLiteral("krel.plugin.node.virudi_clone_linear");
const QByteArray kUnion = QByteArrayLiteral("krel.plugin.command.graphic_boolean_union");

// The text must match what the parameter lookup logs; if the wording there changes, this finds
// nothing and returns 0.
int missingLookups(const LogCapture& log)
{
    int count = 0;
    for (const QString& line : log.messages())
        count += line.contains(QStringLiteral("Unable to find parameter")) ? 1 : 0;
    return count;
}

// A QVariant writes its type along with its value, so an int 1 and a double 1.0 give different
// bytes. Types such as point_d are compared this way too.
QByteArray valueBytes(const QVariant& value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}

class SavedScene : public ShapesProgramTest
{
protected:
    void TearDown() override
    {
        // The command goes first, while what the base class takes down is still there.
        m_command.reset();
        ShapesProgramTest::TearDown();
    }
    std::optional<Command::Result> runOnSelection(const QByteArray& id)
    {
        // The member keeps the command alive after this function returns; a further run replaces
        // and deletes it. An unknown id gives no value, which never equals Acted, so the caller's
        // check fails.
        m_command.reset(PluginFactory::installed()->createCommand(nullptr, id));
        if (!m_command)
            return std::nullopt;
        CommandContext context;
        context.takeServices();
        context.selection = core::selection();
        context.arguments = m_command->arguments();
        const Command::Result answer = m_command->execute(context);
        settle();
        return answer;
    }
    // Every node's type, name and parameter values, in graph order.
    static QStringList valuesOf(Graph* graph)
    {
        QStringList lines;
        for (Node* node : graph->nodes()) {
            QString line = QString::fromLatin1(node->nodeType()) + QLatin1Char(' ') + node->name() + QLatin1Char(':');
            QList<unsigned int> ids;
            for (auto it = node->constBegin(); it != node->constEnd(); ++it)
                ids.append(it.key());
            // Sorted so that the line does not depend on the order in which the node hands out its
            // parameters.
            std::sort(ids.begin(), ids.end());
            for (unsigned int id : ids) {
                const QByteArray bytes = valueBytes(node->parameterValue(id));
                line += QStringLiteral(" %1=%2").arg(id).arg(QString::fromLatin1(bytes.toHex()));
            }
            lines.append(line);
        }
        return lines;
    }
    std::unique_ptr<Command> m_command;
};

TEST_F(SavedScene, ANewEllipseAsksForNoMissingParameter)
{
    // In place before the node is made, so lookups during its construction count as well.
    LogCapture log;
    std::unique_ptr<Node> made(PluginFactory::installed()->createNode(kEllipse, true));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(missingLookups(log), 0);
    for (unsigned int id = 5; id <= 11; ++id)
        EXPECT_TRUE(made->parameterValue(id).isValid()) << id;
}

// A record of format 2 without the last two parameters: read back, the
// stored values stay, the missing ones come with their defaults, and
// nothing asks for them before they are there.
TEST_F(SavedScene, AnOlderEllipseRecordKeepsItsValuesAndGainsTheMissingOnesQuietly)
{
    // This node is never changed and later supplies the expected defaults for 10 and 11.
    std::unique_ptr<Node> fresh(PluginFactory::installed()->createNode(kEllipse, true));
    std::unique_ptr<Node> old(PluginFactory::installed()->createNode(kEllipse, true));
    ASSERT_TRUE(fresh && old);
    old->setParameterValue(5, QVariant::fromValue(point_d(12, 34)));
    old->setParameterValue(6, 77.0);
    old->setParameterValue(9, 1);
    for (unsigned int id : {10u, 11u}) {
        Parameter* p = old->parameter(id);
        ASSERT_NE(p, nullptr);
        old->removeParameter(p);
        // Once removed, the parameter no longer belongs to the node and has to be deleted here.
        delete p;
    }
    // The record must carry the old version number, so that it is read as format 2 and not as a
    // current one that happens to lack parameters.
    old->setVersion(2);
    QByteArray record;
    {
        QDataStream out(&record, QIODevice::WriteOnly);
        out << old.get();
    }
    LogCapture log;
    // Starts as null so that a read that yields nothing is caught by the check below.
    Node* read = nullptr;
    {
        QDataStream in(record);
        in >> read;
    }
    std::unique_ptr<Node> back(read);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(missingLookups(log), 0);
    // Covers 7 and 8 too, which were left as made, besides the changed 5, 6 and 9.
    for (unsigned int id = 5; id <= 9; ++id)
        EXPECT_EQ(valueBytes(back->parameterValue(id)), valueBytes(old->parameterValue(id))) << id;
    for (unsigned int id : {10u, 11u})
        EXPECT_EQ(valueBytes(back->parameterValue(id)), valueBytes(fresh->parameterValue(id))) << id;
}

TEST_F(SavedScene, OpeningAsksForNoMissingParameterAndEveryValueComesBack)
{
    openScene();
    // value(0) gives null for an empty list, so a node that could not be added fails the next
    // check instead of crashing.
    Node* ellipse = GraphUtils::addNodeToScene(kEllipse, true, true, false).value(0);
    ASSERT_NE(ellipse, nullptr);
    ellipse->setParameterValue(5, QVariant::fromValue(point_d(30, 70)));
    ellipse->setParameterValue(9, 1);
    ellipse->setParameterValue(8, 25.0);
    Node* star = GraphUtils::addNodeToScene(kStar, true, true, false).value(0);
    ASSERT_NE(star, nullptr);
    star->setParameterValue(5, QVariant::fromValue(point_d(90, 60)));
    star->setParameterValue(8, 6);
    // The order matters: the clone is added right after the star, and the chamfer right after the
    // rectangle.
    ASSERT_NE(GraphUtils::addNodeToScene(kCloneLinear, true, true, true).value(0), nullptr);
    Node* rectangle = GraphUtils::addNodeToScene(kRectangle, true, true, false).value(0);
    ASSERT_NE(rectangle, nullptr);
    rectangle->setParameterValue(7, 120.0);
    ASSERT_NE(GraphUtils::addNodeToScene(kChamfer, true, true, true).value(0), nullptr);
    // The ellipse's layer is not selected, so it takes no part in the union.
    select({rectangle->layer(), star->layer()});
    settle();
    ASSERT_EQ(runOnSelection(kUnion), Command::Acted);
    ASSERT_TRUE(evaluated(m_scene));
    // Kept as text because the node pointers above must not be used once the project is closed.
    const QStringList before = valuesOf(m_scene);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("shapes.brv"));
    ASSERT_TRUE(Project::current()->saveProjectAs(path));
    core().closeProject(false);
    settle();

    Graph* graph = nullptr;
    {
        // Starts before loading, so lookups made while reading, opening and evaluating are all
        // counted.
        LogCapture log;
        Project* back = Project::loadProject(path);
        ASSERT_TRUE(back);
        core().openProject(back);
        settle();
        // Only a library item whose node is a Graph is taken; should there be several, the last
        // one wins.
        for (LibraryItem* item : back->library()->rootFolder()->children())
            if (auto* nodeItem = dynamic_cast<NodeLibraryItem*>(item))
                if (auto* g = dynamic_cast<Graph*>(nodeItem->node()))
                    graph = g;
        ASSERT_NE(graph, nullptr);
        if (auto* opened = dynamic_cast<NodeLibraryItem*>(back->library()->rootFolder()->children().value(0)))
            opened->edit();
        ASSERT_TRUE(evaluated(graph));
        EXPECT_EQ(missingLookups(log), 0);
    }
    // Compares whole lists, so a lost or extra node, a changed name or a different node order
    // fails as well as a changed value.
    EXPECT_EQ(valuesOf(graph), before);
}

} // namespace saved_scene_program_test
} // namespace krel::test
