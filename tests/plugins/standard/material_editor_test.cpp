// The material editor panel and the parameter editor's material mode, as a
// user edits with them: selecting material-bearing nodes (directly or
// through their layer), pressing the fill type buttons, and editing
// material items of the library.

#include "parameter_editor_fixture.h"

#include "studio/command_manager/program_scene_support.h"

#include "plugins/standard/panels/material_editor.h"

#include "kernel/graphic/graphic.h"
#include "studio/core/core.h"
#include "studio/core/settings.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/selection_manager.h"
#include "studio/document/value_items.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/scene_node.h"
#include "studio/widgets/stroke_editor.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/value_parameter.h"
#include "studio/widgets/material_fill_widget.h"

#include <QImage>
#include <QPointer>
#include <QPropertyAnimation>

#include <functional>
#include <vector>

namespace krel::test {
using namespace krel::standard;
namespace material_editor_test {

// Channels are 0 to 255 and go through QColor. Expected and stored colours are both made here, so
// the exact comparisons in the tests see the same conversion on both sides.
Color colorOf(int r, int g, int b)
{
    Color color;
    color.fromQColor(QColor(r, g, b));
    return color;
}

// A fill-type switch of the fill widget still fades.
bool fading(MaterialFillWidget* fill)
{
    // The running fade is recognised by a QPropertyAnimation that is a direct child of the widget;
    // animations deeper in its child widgets don't count. A null widget reads as not fading.
    return fill && fill->findChild<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

// Sets the fill type together with the colour and leaves the rest of the material at its defaults.
// A test can then follow the type and the colour separately, as when a switch to a gradient must
// keep the colour.
Material materialWith(const Color& fill)
{
    Material material;
    material.setFill(ColorFill);
    material.setFillColor(fill);
    return material;
}

// A node that takes a material, with its material parameter at `id` (none
// for 0); it counts the values written into it.
class PaintedNode : public Node
{
public:
    PaintedNode(const QString& name, unsigned int id, const Material& material)
        : Node("krel.test.painted", TakesMaterial)
    {
        // Port 100 is the one the tests later fill by hand in the node's cache. With an `id` of 0
        // the node still declares TakesMaterial but has no parameter to hold one, which is the
        // case `bare` stands for.
        init();
        setName(name);
        addDataPort(new Port(nullptr, DataGraphic, 100u, QStringLiteral("Out"), OutputDirection));
        if (id)
            addParameter(new MaterialParameter(id, material, 0));
    }
    // Evaluating yields no graphic, so an output a test wants the panel to read has to be put into
    // the cache by the test itself.
    void evaluate(NodeCache*, const EvaluationContext&) const override {}
    bool setParameterValue(const unsigned int& id, const QVariant& value) override
    {
        // Recorded before the base class handles the value, so a write counts even if it is
        // refused or changes nothing. That is what lets an empty list prove that no write was
        // attempted.
        writes.append(id);
        return Node::setParameterValue(id, value);
    }
    // Parameter ids in the order they were written, repeats kept: the size gives the number of
    // writes, the entries tell which parameter each went to.
    QList<unsigned int> writes;
};

// A scene member without a material of its own.
class MemberNode : public SceneNode
{
public:
    // The flags are 0, without TakesMaterial, so the only material the panel can reach from this
    // node is that of the layer it is put in.
    MemberNode() : SceneNode("krel.test.member", 0)
    {
        init();
        setName(QStringLiteral("Member"));
    }
    void evaluate(NodeCache*, const EvaluationContext&) const override {}
};

// A scene member without a material of its own whose output is a graphic,
// as a modifier inside a vector layer.
class VectorMemberNode : public SceneNode
{
public:
    VectorMemberNode() : SceneNode("krel.test.vector_member", 0)
    {
        init();
        setName(QStringLiteral("Vector Member"));
        // The graphic output gives the member's cache a place for a material that differs from the
        // layer's, which MemberNode, without a port, cannot offer.
        addDataPort(new Port(nullptr, DataGraphic, 100u, QStringLiteral("Out"), OutputDirection));
    }
    void evaluate(NodeCache*, const EvaluationContext&) const override {}
};

// A node that neither takes a material nor belongs to a scene.
class RasterLikeNode : public Node
{
public:
    // Derives from Node and not from SceneNode, so unlike MemberNode it offers no way round
    // through a layer, and its flags of 0 rule out a material of its own.
    RasterLikeNode() : Node("krel.test.raster_like", 0)
    {
        init();
        setName(QStringLiteral("Raster"));
    }
    void evaluate(NodeCache*, const EvaluationContext&) const override {}
};

// Searches child widgets at every depth and returns the first button of that type, or null if the
// widget has none, so callers check the result before clicking.
MaterialPushButton* typeButton(MaterialFillWidget* widget, FillType type)
{
    for (MaterialPushButton* button : widget->findChildren<MaterialPushButton*>())
        if (button->fillType() == type)
            return button;
    return nullptr;
}

// Holds one node for each way a selection can lead to a material: `member` through its layer,
// `painted` by its own parameter 40, `bare` without a parameter, and `raster` not at all.
class MaterialPanel : public ParameterEditorFixture
{
protected:
    void SetUp() override
    {
        ParameterEditorFixture::SetUp();
        scene = openSceneItem([] { return new GraphicScene(); }, 200, 100);
        layer = scene->createLayer(nullptr);
        layer->setName(QStringLiteral("Layer"));
        // The layer is green and the painted node below is red, so the colour the panel shows
        // tells which of the two it was read from.
        layer->setParameterValue(Layer::MaterialParameterId, QVariant::fromValue(materialWith(colorOf(0, 200, 0))));
        member = new MemberNode;
        scene->insertNode(member);
        member->setLayer(layer);
        painted = new PaintedNode(QStringLiteral("Painted"), 40, materialWith(colorOf(200, 0, 0)));
        scene->insertNode(painted);
        bare = new PaintedNode(QStringLiteral("Bare"), 0, Material());
        scene->insertNode(bare);
        raster = new RasterLikeNode;
        scene->insertNode(raster);
        panel = show(new MaterialEditor, QSize(400, 700));
        panel->init();
    }
    // Goes through the program's selection manager and not through the panel, so each test also
    // covers the panel's own reaction to a selection.
    void select(Node* node) { core::selection()->setSelection(node, SelectionReplace); }
    // Reads the stored parameter, not the cache or the editors, so it shows what was really
    // written. If the value holds no Material, the result is a default one.
    static Material materialOf(Node* node, unsigned int id) { return node->parameterValue(id).value<Material>(); }

    Scene* scene = nullptr;
    Layer* layer = nullptr;
    MemberNode* member = nullptr;
    PaintedNode* painted = nullptr;
    PaintedNode* bare = nullptr;
    RasterLikeNode* raster = nullptr;
    MaterialEditor* panel = nullptr;
};

TEST_F(MaterialPanel, AMemberIsEditedThroughItsLayerAndARasterNodeIsRefused)
{
    // The panel reads the layer's cache, which takes the material the set-up
    // gave the layer with its next pass.
    ASSERT_TRUE(spinUntil([&] {
        // The cache may not exist yet on the first tries; a null one counts as not ready, and the
        // wait goes on.
        NodeCache* layerCache = core().cache() ? core().cache()->cacheForNode(layer, true) : nullptr;
        return layerCache
               && layerCache->value(Layer::MaterialParameterId).value<Material>().fillColor() == colorOf(0, 200, 0);
    }));
    select(member);
    ASSERT_EQ(panel->node(), member);
    EXPECT_EQ(panel->materialNode(), layer);
    EXPECT_EQ(panel->materialParameterId(), unsigned(Layer::MaterialParameterId));
    EXPECT_EQ(panel->fillWidget()->solidColor(), colorOf(0, 200, 0));

    // The refused selection must leave everything as it was: the panel still names the member and
    // still shows the layer's green.
    select(raster);
    EXPECT_EQ(panel->node(), member) << "the raster node is refused";
    EXPECT_EQ(panel->fillWidget()->solidColor(), colorOf(0, 200, 0));
}

// The member's own output carries another material than its layer's: an
// evaluation of the member keeps the layer's material in the panel, so the
// next edit changes only what the person changed.
TEST_F(MaterialPanel, AMembersEvaluationKeepsItsLayersMaterialInThePanel)
{
    auto* vectorMember = new VectorMemberNode;
    scene->insertNode(vectorMember);
    vectorMember->setLayer(layer);
    select(vectorMember);
    // A node inserted a moment ago is shown once its cache is made.
    ASSERT_TRUE(spinUntil([&] { return panel->node() == vectorMember; }, 3000));
    ASSERT_EQ(panel->materialNode(), layer);
    NodeCache* cache = panel->cache();
    ASSERT_NE(cache, nullptr);
    Graphic evaluated;
    evaluated.material = materialWith(colorOf(200, 0, 0));
    // This check and the one after setData make sure the red graphic really is the member's
    // default output. Without them the green expected below could pass merely because the panel
    // had nothing red to read.
    ASSERT_EQ(vectorMember->defaultOutputDataType(), int(DataGraphic));
    cache->setData(vectorMember->defaultOutputPortId(), new Graphic(evaluated), true, 0);
    ASSERT_NE(cache->defaultOutputData(0), nullptr);
    int flags = 0x1;
    // Sent by hand in place of a finished evaluation, so the panel refreshes with the graphic just
    // stored.
    cache->dispatchEvent(CacheClean, &flags, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !fading(panel->fillWidget()); }));
    EXPECT_EQ(panel->fillWidget()->solidColor(), colorOf(0, 200, 0));

    // Starts from the material the panel holds and adds 3 to whatever thickness that has, so the
    // edit is a real change and its expected result follows from the current value.
    Stroke thicker = panel->workingMaterial().stroke();
    thicker.setThickness(thicker.thickness() + 3);
    panel->strokeEditor()->strokeChanged(thicker);
    // The stroke edit writes a whole material, fill included. Had the evaluation put the member's
    // red into the panel, this edit would have carried (200, 0, 0) into the layer along with the
    // new thickness.
    const Material written = materialOf(layer, Layer::MaterialParameterId);
    EXPECT_EQ(written.fillColor(), colorOf(0, 200, 0)) << "the member's material was written over its layer's";
    EXPECT_EQ(written.stroke().thickness(), thicker.thickness());
}

TEST_F(MaterialPanel, AFillTypeChangeWritesTheWholeMaterialOnceAndEvaluationRefreshesWithoutWriting)
{
    select(painted);
    ASSERT_EQ(panel->node(), painted);
    EXPECT_EQ(panel->materialParameterId(), 40u);
    // A copy taken before the click, against which the parts that the fill type change must not
    // touch are compared.
    Material stroked = materialOf(painted, 40);
    ASSERT_EQ(stroked.fill(), ColorFill);

    QPushButton* gradient = typeButton(panel->fillWidget(), GradientFill);
    ASSERT_NE(gradient, nullptr);
    ASSERT_TRUE(gradient->isVisible());
    QTest::mouseClick(gradient, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !painted->writes.isEmpty(); }, 3000));
    // The first write doesn't end the wait: the fade and the remaining events are let through as
    // well, so a second, late write would be in the list before it is compared with a single 40.
    ASSERT_TRUE(spinUntil([&] { return !fading(panel->fillWidget()); }));
    settle();
    EXPECT_EQ(painted->writes, QList<unsigned int>({40u}));
    const Material written = materialOf(painted, 40);
    EXPECT_EQ(written.fill(), GradientFill);
    EXPECT_EQ(written.fillColor(), colorOf(200, 0, 0)) << "the whole material is written";
    EXPECT_EQ(written.strokeFill(), stroked.strokeFill());

    // The evaluated graphic carries another material: the editors show it
    // and write nothing.
    Graphic evaluated;
    // Blue and a plain colour fill, while the parameter now holds a gradient fill with red. Each
    // value expected below can therefore only come from the cache.
    evaluated.material = materialWith(colorOf(0, 0, 250));
    NodeCache* cache = panel->cache();
    cache->setData(100, new Graphic(evaluated), true, 0);
    int flags = 0x1;
    cache->dispatchEvent(CacheClean, &flags, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !fading(panel->fillWidget()); }));
    settle();
    EXPECT_EQ(panel->fillWidget()->solidColor(), colorOf(0, 0, 250));
    EXPECT_EQ(panel->fillWidget()->fillType(), ColorFill);
    // Still the one write of the click. A refresh that set the editors and let them report back
    // would have made it 2.
    EXPECT_EQ(painted->writes.size(), 1);
}

TEST_F(MaterialPanel, AMaterialIsNeverWrittenIntoAnotherNodesParameterId)
{
    select(painted);
    ASSERT_EQ(panel->materialParameterId(), 40u);
    const Material paintedBefore = materialOf(painted, 40);

    // Through its layer: the layer's own material parameter, in the layer.
    select(member);
    // The previous selection used id 40. The id has to change together with the node, or the edit
    // below would go to 40 in the layer or to the painted node.
    ASSERT_EQ(panel->materialParameterId(), unsigned(Layer::MaterialParameterId));
    panel->fillWidget()->colorChangedSlot(colorOf(10, 20, 30));
    EXPECT_EQ(materialOf(layer, Layer::MaterialParameterId).fillColor(), colorOf(10, 20, 30));
    EXPECT_TRUE(painted->writes.isEmpty());

    // A node that takes a material but has no parameter for it edits nothing.
    select(bare);
    ASSERT_EQ(panel->node(), bare);
    // An id of 0 stands for no parameter. The colour change that follows must neither be written
    // to `bare` under that id nor fall back to the nodes selected earlier, so all three are
    // checked.
    EXPECT_EQ(panel->materialParameterId(), 0u);
    panel->fillWidget()->colorChangedSlot(colorOf(90, 90, 90));
    EXPECT_TRUE(bare->writes.isEmpty());
    EXPECT_TRUE(painted->writes.isEmpty());
    EXPECT_EQ(materialOf(painted, 40).fillColor(), paintedBefore.fillColor());
    EXPECT_EQ(materialOf(layer, Layer::MaterialParameterId).fillColor(), colorOf(10, 20, 30));
}

TEST_F(MaterialPanel, BeforeAnySelectionThePanelShowsTheSettingsMaterial)
{
    core::settings()->setMaterial(materialWith(colorOf(1, 2, 3)), false);
    // A second panel is needed because the fixture's was initialised before the settings material
    // changed; this one is made and initialised afterwards, with no selection made in between.
    auto* fresh = show(new MaterialEditor, QSize(400, 700));
    fresh->init();
    EXPECT_EQ(fresh->fillWidget()->solidColor(), colorOf(1, 2, 3));
    EXPECT_EQ(fresh->workingMaterial().fillColor(), colorOf(1, 2, 3));
}

TEST_F(MaterialPanel, AChosenMaterialItemIsShownAndEditedInPlace)
{
    auto* item = new MaterialItem(materialWith(colorOf(5, 6, 7)), QStringLiteral("Item"));
    Library* library = Project::current()->library();
    library->addItem(item, library->rootFolder());
    ASSERT_TRUE(panel->editLibraryItem(item));
    EXPECT_EQ(panel->fillWidget()->solidColor(), colorOf(5, 6, 7));
    // With a library item being edited, the change goes to the item itself, and no node's
    // parameter is written.
    panel->fillWidget()->colorChangedSlot(colorOf(50, 60, 70));
    EXPECT_EQ(item->material().fillColor(), colorOf(50, 60, 70));
    EXPECT_TRUE(painted->writes.isEmpty());
}

// Counts an item's update events.
class UpdateCounter : public IEventListener
{
public:
    void receiveEvent(int code, void*, void*, void*) override
    {
        // Other event codes reach the listener too and are passed over, so the count stands for
        // updates alone.
        if (code == ItemUpdated)
            ++updates;
    }
    int updates = 0;
};

class MaterialMode : public ParameterEditorFixture
{
protected:
    void SetUp() override
    {
        ParameterEditorFixture::SetUp();
        openNodes({QStringLiteral("A")});
        Library* library = Project::current()->library();
        first = new MaterialItem(materialWith(colorOf(200, 0, 0)), QStringLiteral("First"));
        second = new MaterialItem(materialWith(colorOf(0, 0, 200)), QStringLiteral("Second"));
        library->addItem(first, library->rootFolder());
        library->addItem(second, library->rootFolder());
        // Attached after both items are in the library, so events raised by adding them are not
        // counted and each test starts from 0.
        first->addEventListener(&firstUpdates, "test");
        second->addEventListener(&secondUpdates, "test");
    }
    void TearDown() override
    {
        // The items are in the project's library, so they are touched only while there is a
        // current project. The counters are members of the fixture and must be detached before it
        // is destroyed.
        if (Project::current()) {
            first->removeEventListener(&firstUpdates);
            second->removeEventListener(&secondUpdates);
        }
        ParameterEditorFixture::TearDown();
    }
    // Null when the editor shows a mode of another kind, so tests check it before use.
    MaterialEditorMode* mode() const { return qobject_cast<MaterialEditorMode*>(editor->currentMode()); }
    // Turned into a QImage because its comparison goes by content, which shows whether the icon
    // was really redrawn.
    static QImage iconOf(MaterialItem* item) { return item->icon(QSize(18, 18)).toImage(); }

    MaterialItem* first = nullptr;
    MaterialItem* second = nullptr;
    UpdateCounter firstUpdates;
    UpdateCounter secondUpdates;
};

TEST_F(MaterialMode, EachColourChangeWritesTheItemOnceAndRedrawsItsIcon)
{
    ASSERT_TRUE(editor->editLibraryItem(first));
    MaterialEditorMode* shown = mode();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->fillWidget()->solidColor(), colorOf(200, 0, 0));
    const QImage before = iconOf(first);
    shown->fillWidget()->colorChangedSlot(colorOf(0, 200, 0));
    EXPECT_EQ(firstUpdates.updates, 1) << "the refresh after the write writes nothing again";
    EXPECT_EQ(first->material().fillColor(), colorOf(0, 200, 0));
    EXPECT_NE(iconOf(first), before);
    shown->fillWidget()->colorChangedSlot(colorOf(0, 0, 0));
    EXPECT_EQ(firstUpdates.updates, 2);

    // A change made elsewhere reaches the fill editors.
    first->setMaterial(materialWith(colorOf(9, 9, 9)));
    EXPECT_EQ(shown->fillWidget()->solidColor(), colorOf(9, 9, 9));
    // Two edits and this setMaterial make 3. If the refreshed editors wrote the colour back into
    // the item, the count would be 4.
    EXPECT_EQ(firstUpdates.updates, 3);
}

TEST_F(MaterialMode, ASecondItemReusesTheModeAndTheFirstIsLeftAlone)
{
    ASSERT_TRUE(editor->editLibraryItem(first));
    // A QPointer becomes null when its object is destroyed. It serves twice: to show that the
    // second item gets the same mode object, and at the end that the mode is gone.
    QPointer<MaterialEditorMode> shown = mode();
    ASSERT_TRUE(editor->editLibraryItem(second));
    EXPECT_EQ(mode(), shown.data());
    EXPECT_EQ(shown->materialItem(), second);
    EXPECT_EQ(shown->fillWidget()->solidColor(), colorOf(0, 0, 200));
    shown->fillWidget()->colorChangedSlot(colorOf(1, 1, 1));
    EXPECT_EQ(secondUpdates.updates, 1);
    EXPECT_EQ(firstUpdates.updates, 0);
    first->setMaterial(materialWith(colorOf(7, 7, 7)));
    EXPECT_EQ(shown->fillWidget()->solidColor(), colorOf(1, 1, 1)) << "the first item no longer refreshes the mode";

    // A node selected again gets a node mode; the material mode goes.
    select(nodes[0]);
    EXPECT_TRUE(shows(nodes[0]));
    // Gives a deferred deletion of the old mode time to run before the pointer is checked.
    settle();
    EXPECT_TRUE(shown.isNull());
}

// What one editor of a material editor reports, and what the material is
// to become: each edit is made on a copy of the item's material.
struct EditorEdit
{
    const char* name;
    // Receives all three editors and makes just one of them report, as if the user had edited
    // there.
    std::function<void(MaterialFillWidget* fill, MaterialFillWidget* strokeFill, StrokeEditor* stroke)> report;
    // Makes the same change through the material's own setter on a copy, which gives the result to
    // compare with.
    std::function<void(Material& material)> expected;
};

// Gives nine edits, or ten with `autoClose`, which is for an editor whose fill widget offers that
// option.
std::vector<EditorEdit> editorEdits(bool autoClose)
{
    // The lambdas below capture it by value, since they are called after this function has
    // returned.
    Stroke thick;
    thick.setThickness(7.5);
    std::vector<EditorEdit> edits = {
        {"fill colour", [](auto* f, auto*, auto*) { f->colorChanged(colorOf(1, 2, 3)); },
         [](Material& m) { m.setFillColor(colorOf(1, 2, 3)); }},
        {"fill gradient",
         [](auto* f, auto*, auto*) { f->gradientChanged(Gradient(colorOf(9, 0, 0), colorOf(0, 9, 0))); },
         [](Material& m) { m.setFillGradient(Gradient(colorOf(9, 0, 0), colorOf(0, 9, 0))); }},
        {"fill type", [](auto* f, auto*, auto*) { f->fillTypeChanged(NoFill); },
         [](Material& m) { m.setFill(NoFill); }},
        {"fill pattern", [](auto* f, auto*, auto*) { Pattern p; p.setUseTint(true); f->patternChanged(p); },
         [](Material& m) { Pattern p; p.setUseTint(true); m.setFillPattern(p); }},
        {"stroke colour", [](auto*, auto* s, auto*) { s->colorChanged(colorOf(4, 5, 6)); },
         [](Material& m) { m.setStrokeColor(colorOf(4, 5, 6)); }},
        {"stroke gradient",
         [](auto*, auto* s, auto*) { s->gradientChanged(Gradient(colorOf(0, 0, 9), colorOf(9, 9, 0))); },
         [](Material& m) { m.setStrokeGradient(Gradient(colorOf(0, 0, 9), colorOf(9, 9, 0))); }},
        {"stroke type", [](auto*, auto* s, auto*) { s->fillTypeChanged(GradientFill); },
         [](Material& m) { m.setStrokeFill(GradientFill); }},
        {"stroke pattern",
         [](auto*, auto* s, auto*) {
             Pattern p;
             // Sets a different flag from the fill pattern's, so that a pattern written to the
             // wrong side doesn't pass for the right one.
             p.setUseBackgroundColor(true);
             s->patternChanged(p);
         },
         [](Material& m) { Pattern p; p.setUseBackgroundColor(true); m.setStrokePattern(p); }},
        {"stroke", [thick](auto*, auto*, auto* e) { e->strokeChanged(thick); },
         [thick](Material& m) { m.setStroke(thick); }},
    };
    if (autoClose)
        edits.push_back({"auto close", [](auto* f, auto*, auto*) { f->autoCloseChanged(true); },
                         [](Material& m) { m.setAutoClose(true); }});
    return edits;
}

// The editors' places in their content, top to bottom.
QStringList editorOrder(MaterialFillWidget* fill, MaterialFillWidget* strokeFill, StrokeEditor* stroke)
{
    // Without a fill widget, a parent or a layout, the returned text matches no expected order, so
    // the test fails with a readable list and not with a crash.
    QLayout* box = fill && fill->parentWidget() ? fill->parentWidget()->layout() : nullptr;
    if (!box)
        return {QStringLiteral("no layout")};
    QStringList order;
    for (int i = 0; i < box->count(); ++i) {
        // Null for a spacer or a nested layout, which is then listed as "other". An expected list
        // of three names therefore also says that the layout holds nothing besides the editors.
        QWidget* widget = box->itemAt(i)->widget();
        order << (widget == fill         ? QStringLiteral("fill")
                  : widget == strokeFill ? QStringLiteral("stroke fill")
                  : widget == stroke     ? QStringLiteral("stroke")
                                         : QStringLiteral("other"));
    }
    return order;
}

// Every edit an editor reports is written into the item once, as the
// material's own setter makes it, and nothing else changes.
template <class Shown>
void expectEveryEditWrittenOnce(MaterialItem* item, UpdateCounter& updates, const Shown& shown, bool autoClose)
{
    for (const EditorEdit& edit : editorEdits(autoClose)) {
        SCOPED_TRACE(edit.name);
        // Taken afresh for each edit, so the edits add up: once "fill type" has set NoFill, the
        // later ones must keep it.
        Material expected = item->material();
        edit.expected(expected);
        const int before = updates.updates;
        // `shown` is called anew for every editor, so the reports come from whatever panel or mode
        // is current at that moment, not from a pointer kept from an earlier edit.
        edit.report(shown()->fillWidget(), shown()->strokeFillWidget(), shown()->strokeEditor());
        EXPECT_EQ(updates.updates, before + 1);
        const Material got = item->material();
        // Every part is compared, not just the edited one, so an edit that disturbs another part
        // of the material fails too.
        EXPECT_EQ(got.fill(), expected.fill());
        EXPECT_EQ(got.fillColor(), expected.fillColor());
        EXPECT_TRUE(got.fillGradient() == expected.fillGradient());
        EXPECT_TRUE(got.fillPattern() == expected.fillPattern());
        EXPECT_EQ(got.strokeFill(), expected.strokeFill());
        EXPECT_EQ(got.strokeColor(), expected.strokeColor());
        EXPECT_TRUE(got.strokeGradient() == expected.strokeGradient());
        EXPECT_TRUE(got.strokePattern() == expected.strokePattern());
        EXPECT_TRUE(got.stroke() == expected.stroke());
        EXPECT_EQ(got.autoClose(), expected.autoClose());
    }
}

TEST_F(MaterialPanel, EveryEditorsEditIsWrittenOnceWithTheStrokeEditorBetweenTheFills)
{
    auto* item = new MaterialItem(materialWith(colorOf(5, 6, 7)), QStringLiteral("Item"));
    Library* library = Project::current()->library();
    library->addItem(item, library->rootFolder());
    UpdateCounter updates;
    item->addEventListener(&updates, "test");
    ASSERT_TRUE(panel->editLibraryItem(item));
    EXPECT_EQ(editorOrder(panel->fillWidget(), panel->strokeFillWidget(), panel->strokeEditor()),
              (QStringList {QStringLiteral("fill"), QStringLiteral("stroke"), QStringLiteral("stroke fill")}));
    EXPECT_FALSE(panel->fillWidget()->showAutoClose());
    // The panel's fill widget doesn't show auto close, as checked just above, so that edit is left
    // out here.
    expectEveryEditWrittenOnce(item, updates, [this] { return panel; }, false);
    // The counter is local to this test while the item stays in the library, so it is detached
    // before it goes out of scope.
    item->removeEventListener(&updates);
}

TEST_F(MaterialMode, EveryEditorsEditIsWrittenOnceWithTheStrokeEditorLast)
{
    ASSERT_TRUE(editor->editLibraryItem(first));
    ASSERT_NE(mode(), nullptr);
    EXPECT_EQ(editorOrder(mode()->fillWidget(), mode()->strokeFillWidget(), mode()->strokeEditor()),
              (QStringList {QStringLiteral("fill"), QStringLiteral("stroke fill"), QStringLiteral("stroke")}));
    EXPECT_TRUE(mode()->fillWidget()->showAutoClose());
    // Here the fill widget does offer auto close, so the tenth edit is included. The count is
    // compared before and after each edit, so `firstUpdates` need not be at 0.
    expectEveryEditWrittenOnce(first, firstUpdates, [this] { return mode(); }, true);
}

} // namespace material_editor_test
} // namespace krel::test
