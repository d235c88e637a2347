/*
 * Checks that a layer's parameter values and enabled flag can be kept per scene and given back
 * later. The saver holds two nested maps, one for values and one for flags, both keyed by scene id
 * and then by layer id. saveOverlayState fills them, writeToStream and readFromStream carry them
 * through a QDataStream, and restoreOverlayState puts an entry back on a layer with the same id.
 * The middle tests feed the reader cut or misleading bytes. The last test reaches the same saver
 * through a ViewportController and the current Project, so there the scene changes and the save
 * event do the saving.
 */
#include "viewport_test_support.h"

#include "studio/document/project.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/viewport/viewport_state_saver.h"

#include <QDataStream>

#include <gtest/gtest.h>

namespace krel {
namespace viewport_state_saver_test {

// A layer with two parameters, as the grid keeps its settings.
class SettingsLayer : public ViewportLayer
{
public:
    explicit SettingsLayer(const QByteArray& id = "krel.test.grid") : ViewportLayer(id)
    {
        // The ids 1 and 2 are the keys the tests use for reading and writing values. The tests set
        // parameter 1 to values other than 10.0, so a restored 25.0 cannot be mistaken for the
        // value a new layer starts with.
        addParameter(new DoubleParameter(1, 10.0, 0, 1, DataDecimal));
        addParameter(new DoubleParameter(2, 0.5, 0, 1, DataDecimal));
    }
};

// Created anew on each run, so no test may rely on the ids' values or on the order in which the
// maps list the two scenes.
const QUuid kSceneA = QUuid::createUuid();
const QUuid kSceneB = QUuid::createUuid();

// Writer and reader both use QDataStream's default version, so the bytes suit a round trip within
// one run, not a comparison with stored data.
QByteArray body(ViewportStateSaver& saver)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    saver.writeToStream(out);
    return bytes;
}

TEST(StateSaver, TheIdIsTheRegistryKey)
{
    // The key is spelled out here because the other uses in these tests go through the constant,
    // where a changed value would go unnoticed.
    EXPECT_EQ(ViewportStateSaver::PluginIdType, QByteArray("krel.plugin.viewport.state_saver"));
    ViewportStateSaver saver;
    EXPECT_EQ(saver.id(), ViewportStateSaver::PluginIdType);
}

TEST(StateSaver, SavedValuesAndFlagsRoundTripThroughTheStream)
{
    ViewportStateSaver saver;
    SettingsLayer grid;
    ViewportLayer plain("krel.test.plain");
    // The same layer object is saved as 25.0 and disabled for scene A, then as 40.0 and enabled
    // for scene B. Getting 25.0 back for A shows that the saver took the values at the time of the
    // call.
    grid.setParameterValue(1, 25.0);
    grid.setEnabled(false);
    saver.saveOverlayState(kSceneA, &grid);
    saver.saveOverlayState(kSceneA, &plain);
    grid.setParameterValue(1, 40.0);
    grid.setEnabled(true);
    saver.saveOverlayState(kSceneB, &grid);

    const QByteArray bytes = body(saver);
    ViewportStateSaver read;
    QDataStream in(bytes);
    read.readFromStream(in, QVersionNumber(1));
    ASSERT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(read.parameterStates(), saver.parameterStates());
    EXPECT_EQ(read.enabledStates(), saver.enabledStates());

    SettingsLayer fresh;
    read.restoreOverlayState(kSceneA, &fresh);
    EXPECT_EQ(fresh.parameterValue(1).toDouble(), 25.0);
    EXPECT_EQ(fresh.parameterValue(2).toDouble(), 0.5);
    EXPECT_FALSE(fresh.isEnabled());
    // Restoring B onto the layer that has just received A must replace both the value and the
    // flag.
    read.restoreOverlayState(kSceneB, &fresh);
    EXPECT_EQ(fresh.parameterValue(1).toDouble(), 40.0);
    EXPECT_TRUE(fresh.isEnabled());
}

TEST(StateSaver, UnknownScenesAndLayersAreLeftAsTheyAre)
{
    ViewportStateSaver saver;
    SettingsLayer grid;
    // The saved entry is disabled while the other layer starts enabled, so a restore that ignored
    // the layer id would show in the flag.
    grid.setEnabled(false);
    saver.saveOverlayState(kSceneA, &grid);

    SettingsLayer other("krel.test.other");
    other.setParameterValue(1, 3.0);
    // First a known scene with an unknown layer id, then an unknown scene: neither lookup finds an
    // entry, so 3.0 stays.
    saver.restoreOverlayState(kSceneA, &other);
    saver.restoreOverlayState(kSceneB, &other);
    EXPECT_EQ(other.parameterValue(1).toDouble(), 3.0);
    EXPECT_TRUE(other.isEnabled());
}

TEST(StateSaver, ACutStreamKeepsOnlyWholeEntries)
{
    ViewportStateSaver saver;
    SettingsLayer grid;
    SettingsLayer guide("krel.test.guide");
    saver.saveOverlayState(kSceneA, &grid);
    saver.saveOverlayState(kSceneA, &guide);
    saver.saveOverlayState(kSceneB, &grid);
    const QByteArray bytes = body(saver);

    // Tries each prefix from zero bytes to one byte short of the whole. The full length is left
    // out, since that read would succeed.
    for (int cut = 0; cut < bytes.size(); ++cut) {
        ViewportStateSaver read;
        QDataStream in(bytes.left(cut));
        read.readFromStream(in, QVersionNumber(1));
        EXPECT_NE(in.status(), QDataStream::Ok) << cut;
        // Whatever was kept is a complete copy of what was written.
        for (auto scene = read.parameterStates().cbegin(); scene != read.parameterStates().cend(); ++scene) {
            // Checked before the lookups below, because [] on a missing key of a Qt map yields a
            // default value, which would blur the comparison.
            ASSERT_TRUE(saver.parameterStates().contains(scene.key()));
            for (auto layer = scene->cbegin(); layer != scene->cend(); ++layer)
                EXPECT_EQ(layer.value(), saver.parameterStates()[scene.key()][layer.key()]) << cut;
        }
        for (auto scene = read.enabledStates().cbegin(); scene != read.enabledStates().cend(); ++scene) {
            for (auto layer = scene->cbegin(); layer != scene->cend(); ++layer)
                EXPECT_EQ(layer.value(), saver.enabledStates()[scene.key()][layer.key()]) << cut;
        }
    }
}

TEST(StateSaver, AHugeCountOnAShortStreamStopsAtTheEnd)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // These are 24 bytes: a 4-byte count, a 16-byte scene id and another 4-byte count, with
    // nothing after them. The reader has to stop on the stream's status, as running through either
    // count would take billions of steps.
    out << quint32(0xFFFFFFFF) << QUuid::createUuid() << quint32(0xFFFFFFF0);
    ViewportStateSaver read;
    QDataStream in(bytes);
    read.readFromStream(in, QVersionNumber(1));
    EXPECT_NE(in.status(), QDataStream::Ok);
    // The scene id itself was readable, but no whole layer entry followed it, so the scene is not
    // kept either.
    EXPECT_TRUE(read.parameterStates().isEmpty());
    EXPECT_TRUE(read.enabledStates().isEmpty());
}

// The controller hands every layer to the open project's saver when it
// leaves a scene, when the project is about to be saved, and asks for them
// back when it shows a scene.
TEST(StateSaver, TheControllerKeepsLayerStatesPerScene)
{
    PluginFactory::current()->registerPluginProject(ViewportStateSaver::PluginIdType,
                                                    [] { return new ViewportStateSaver(); });
    Project project;
    Project::setCurrent(&project);
    {
        // Locals are destroyed in reverse order, so the controller goes before the scenes and
        // caches it shows, and all of them before the current project is cleared.
        test::ShownScene a;
        test::ShownScene b;
        ViewportController c(nullptr);
        auto* grid = new SettingsLayer;
        c.addLayer(grid, ViewportController::AboveCategory);
        c.setCache(a.cache(), GraphAddress());
        grid->setParameterValue(1, 77.0);
        grid->setEnabled(false);
        // Leaving A stores 77.0 and disabled under A's id. The changes made next belong to B.
        c.setCache(b.cache(), GraphAddress());
        // B was never visited: the layer keeps what it has.
        EXPECT_EQ(grid->parameterValue(1).toDouble(), 77.0);
        grid->setParameterValue(1, 5.0);
        grid->setEnabled(true);
        // Leaving B stores 5.0 and enabled, then showing A again brings back what was stored for
        // A.
        c.setCache(a.cache(), GraphAddress());
        EXPECT_EQ(grid->parameterValue(1).toDouble(), 77.0);
        EXPECT_FALSE(grid->isEnabled());

        auto* saver = dynamic_cast<ViewportStateSaver*>(project.plugin(ViewportStateSaver::PluginIdType));
        ASSERT_TRUE(saver);
        grid->setParameterValue(1, 12.0);
        // The scene does not change here, so it is this event that has to carry 12.0 into A's
        // entry. B's entry keeps the 5.0 stored on leaving B.
        c.receiveEvent(ProjectWillSave, &project, nullptr, nullptr);
        EXPECT_EQ(saver->parameterStates()[a.scene.uniqueId()]["krel.test.grid"].value(1).toDouble(), 12.0);
        EXPECT_EQ(saver->parameterStates()[b.scene.uniqueId()]["krel.test.grid"].value(1).toDouble(), 5.0);
    }
    // The project is a local object, so it must stop being the current one before it is destroyed.
    Project::setCurrent(nullptr);
}

} // namespace viewport_state_saver_test
} // namespace krel
