// The levels node and the raster processes as a user of the program meets
// them with the plug-in loaded: the histogram value saved in a project and
// reopened exactly, one drag on the histogram view as one undo step, and
// the resize process re-laid out in the process stack when its mode
// changes.

#include "tests/studio/command_manager/command_fixture.h"
#include "studio/commands/undo_manager.h"
#include "studio/widgets/popup_menu_driver.h"
#include "support/event_loop.h"

#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameter_views/parameter_view.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/raster_process_stack_widget.h"
#include "studio/parameters/parameter.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/process_raster_plugin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace krel::test {
namespace histogram_app_test {

const QByteArray kHistogram = QByteArrayLiteral("krel.plugin.node.raster.histogram");
const QByteArray kResize = QByteArrayLiteral("krel.plugin.process.resize");
constexpr unsigned int kHistogramParameter = 7;
constexpr unsigned int kMaxParameter = 6;

PluginFactory* registry()
{
    return PluginFactory::installed();
}

// The plug-in's value type is known to this executable only by name: the
// module registers it, this program never links it. The record's fields
// are read from the stored bytes.
struct Levels {
    double valueMin = 0.0;
    double valueMax = 0.0;
    double min = 0.0;
    double mid = 0.0;
    double max = 0.0;
    QVector<qint32> bins;
    bool operator==(const Levels& o) const
    {
        return valueMin == o.valueMin && valueMax == o.valueMax && min == o.min && mid == o.mid && max == o.max
               && bins == o.bins;
    }
};

QByteArray valueBytes(const QVariant& value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}

// A stored value holding the histogram record, as the program writes it.
QVariant levelsValue(const Levels& levels)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << quint32(QMetaType::User) << qint8(0) << "krel::HistogramData";
        out << levels.valueMin << levels.valueMax << levels.min << levels.mid << levels.max;
        out << quint32(levels.bins.size());
        for (qint32 bin : levels.bins)
            out << bin;
    }
    QDataStream in(bytes);
    QVariant value;
    in >> value;
    EXPECT_EQ(in.status(), QDataStream::Ok);
    return value;
}

Levels levelsOf(const QVariant& value)
{
    Levels levels;
    EXPECT_EQ(value.userType(), QMetaType::type("krel::HistogramData"));
    QByteArray bytes = valueBytes(value);
    QDataStream in(bytes);
    quint32 type = 0;
    qint8 isNull = 0;
    QByteArray name;
    in >> type >> isNull >> name;
    in >> levels.valueMin >> levels.valueMax >> levels.min >> levels.mid >> levels.max;
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        qint32 bin = 0;
        in >> bin;
        levels.bins.append(bin);
    }
    EXPECT_EQ(in.status(), QDataStream::Ok);
    return levels;
}

class HistogramApp : public CommandTest
{
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        static const bool loaded = [] {
            registry()->loadPluginsFromFolder(QDir(QStringLiteral(KREL_TEST_EXTENSIONS_DIR)));
            return true;
        }();
        (void)loaded;
        ASSERT_FALSE(registry()->infoForNode(kHistogram).id.isEmpty());
    }

    // The node as the registry makes it, in the open scene.
    Node* openLevels()
    {
        openScene();
        Node* node = registry()->createNode(kHistogram, true);
        EXPECT_TRUE(node);
        if (node)
            m_scene->insertNode(node);
        return node;
    }
};

TEST_F(HistogramApp, ASavedProjectReopensTheHistogramExactly)
{
    Node* node = openLevels();
    ASSERT_TRUE(node);
    Parameter* parameter = node->parameter(kHistogramParameter);
    ASSERT_TRUE(parameter);
    EXPECT_EQ(parameter->parameterType(), DataCustom);
    EXPECT_EQ(parameter->customType(), QByteArray("krel.core.parameter.histogram"));
    Levels levels;
    levels.valueMin = 0.125;
    levels.valueMax = 0.875;
    levels.min = 0.1;
    levels.mid = 0.3;
    levels.max = 0.9;
    for (int i = 0; i < 256; ++i)
        levels.bins.append(qint32(i * 7919 % 1000003));
    ASSERT_TRUE(node->setParameterValue(kHistogramParameter, levelsValue(levels)));
    EXPECT_EQ(levelsOf(node->parameterValue(kHistogramParameter)), levels);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("levels.brv"));
    ASSERT_TRUE(Project::current()->saveProjectAs(path));
    const QByteArray written = valueBytes(node->parameterValue(kHistogramParameter));
    core().closeProject(false);
    settle();

    // Reopened as the program opens a file: read, then made the open project.
    Project* back = Project::loadProject(path);
    ASSERT_TRUE(back);
    core().openProject(back);
    settle();
    Node* reopened = nullptr;
    for (LibraryItem* item : back->library()->rootFolder()->children())
        if (auto* nodeItem = dynamic_cast<NodeLibraryItem*>(item))
            if (auto* graph = dynamic_cast<Graph*>(nodeItem->node()))
                for (Node* n : graph->nodes())
                    if (n->nodeType() == kHistogram)
                        reopened = n;
    ASSERT_TRUE(reopened);
    Parameter* readParameter = reopened->parameter(kHistogramParameter);
    ASSERT_TRUE(readParameter);
    EXPECT_EQ(readParameter->parameterType(), DataCustom);
    EXPECT_EQ(readParameter->customType(), QByteArray("krel.core.parameter.histogram"));
    EXPECT_EQ(levelsOf(reopened->parameterValue(kHistogramParameter)), levels);
    EXPECT_EQ(valueBytes(reopened->parameterValue(kHistogramParameter)), written);
    // The five numbers were set with it and come back with it.
    const double numbers[] = {12.5, 87.5, 10.0, 30.0, 90.0};
    for (unsigned int id = 2; id <= kMaxParameter; ++id)
        EXPECT_DOUBLE_EQ(reopened->parameterValue(id).toDouble(), numbers[id - 2]) << id;
}

TEST_F(HistogramApp, OneDragOnTheViewIsOneUndoStep)
{
    Node* node = openLevels();
    ASSERT_TRUE(node);
    NodeCache* cache = cacheOf(node);
    ASSERT_TRUE(cache);
    // The view the factory makes for the plug-in's parameter type, with
    // the row flags the node gives it.
    ParameterView* made = core().parameters()->createParameterView(
        cache, node->parameter(kHistogramParameter), node->parameterData(kHistogramParameter, Parameter::ViewFlagsRole).toInt());
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->inherits("krel::pixels::HistogramParameterView"));
    ParameterView* view = show(made, QSize(266, 120));
    const int before = undoSize();

    // The white point's tab, from its place at the right end to the middle.
    const int y = 110;
    const QPoint from(261, y);
    const QPoint to(133, y);
    // Moves reach the view itself: other windows of the program may lie
    // under the same screen point.
    const auto moveTo = [view](const QPoint& at, Qt::MouseButtons held) {
        QCursor::setPos(view->mapToGlobal(at));
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(view->mapToGlobal(at)), Qt::NoButton, held,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    };
    moveTo(from, Qt::NoButton);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    for (const QPoint& at : {QPoint(200, y), QPoint(160, y), to})
        moveTo(at, Qt::LeftButton);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
    settle();

    EXPECT_DOUBLE_EQ(levelsOf(node->parameterValue(kHistogramParameter)).max, 0.5);
    EXPECT_DOUBLE_EQ(node->parameterValue(kMaxParameter).toDouble(), 50.0);
    EXPECT_EQ(undoSize(), before + 1);
    UndoManager::current()->undo();
    settle();
    EXPECT_DOUBLE_EQ(levelsOf(node->parameterValue(kHistogramParameter)).max, 1.0);
    EXPECT_DOUBLE_EQ(node->parameterValue(kMaxParameter).toDouble(), 100.0);
    UndoManager::current()->redo();
    settle();
    EXPECT_DOUBLE_EQ(levelsOf(node->parameterValue(kHistogramParameter)).max, 0.5);
}

TEST_F(HistogramApp, ResizeShowsTheDimensionsOfItsMode)
{
    auto* stack = show(new RasterProcessStackWidget(), QSize(300, 400));
    PopupMenuDriver driver;
    driver.arm({translateString(kResize)});
    click(stack->addButton());
    ASSERT_TRUE(driver.finished);
    settle();
    ASSERT_EQ(stack->pluginCount(), 1);
    ProcessRasterPlugin* resize = stack->pluginAtIndex(0);
    ASSERT_EQ(resize->id(), kResize);
    const auto rowsAre = [stack](const QVector<unsigned int>& rows) {
        return spinUntil(
            [&] {
                settle();
                const QList<ParameterViewGroup*> groups = stack->groups();
                return groups.size() == 1 && groups.first()->parameterIds() == rows;
            },
            5000);
    };
    EXPECT_TRUE(rowsAre({2, 0})) << "Relative shows the percentages";
    resize->setParameterValue(2, 1);
    EXPECT_TRUE(rowsAre({2, 1})) << "Absolute shows the pixels";
    resize->setParameterValue(2, 0);
    EXPECT_TRUE(rowsAre({2, 0}));
}

} // namespace histogram_app_test
} // namespace krel::test
