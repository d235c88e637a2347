// A node lays out its parameter panel through the installed sheet builder
// alone: every step reaches the builder in order, nothing happens while
// none is installed, and a group given to no sheet is dropped.

#include "studio/evaluation/node_cache.h"
#include "studio/graph/node.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/parameter_sheet_builder.h"

#include <QColor>

#include <gtest/gtest.h>

#include <cstdint>

namespace krel::test {
namespace sheet_builder_test {

// Writes every step down; its groups are tokens nobody dereferences.
class RecordingBuilder : public ParameterSheetBuilder
{
public:
    QStringList steps;

    // A missing model or cache is written into the step, so a group made without its source would
    // fail the comparison of steps.
    ParameterViewGroup* makeGroup(AbstractParameterModel* model, const QString& title) override
    {
        steps.append(QStringLiteral("model group ") + title + (model ? QString() : QStringLiteral(" (no model)")));
        return token();
    }
    ParameterViewGroup* makeGroup(NodeCache* cache, const QString& title) override
    {
        steps.append(QStringLiteral("cache group ") + title + (cache ? QString() : QStringLiteral(" (no cache)")));
        return token();
    }
    void addRow(ParameterViewGroup* group, unsigned int id) override
    {
        steps.append(name(group) + QStringLiteral(" row ") + QString::number(id));
    }
    void expand(ParameterViewGroup* group, bool animated) override
    {
        steps.append(name(group) + (animated ? QStringLiteral(" expand animated") : QStringLiteral(" expand")));
    }
    void contract(ParameterViewGroup* group, bool animated) override
    {
        steps.append(name(group) + (animated ? QStringLiteral(" contract animated") : QStringLiteral(" contract")));
    }
    void setBackgroundColor(ParameterViewGroup* group, const QColor& color) override
    {
        steps.append(name(group) + QStringLiteral(" colour ") + color.name());
    }
    void addGroup(ParameterLayout* sheet, ParameterViewGroup* group) override
    {
        steps.append(name(group) + (sheet ? QStringLiteral(" on the sheet") : QStringLiteral(" on no sheet")));
    }
    // The callback that would fill the panel is not called, so such a step leaves nothing behind
    // but its own entry.
    void buildPanel(QWidget*, const std::function<void(ParameterLayout*)>&) override
    {
        steps.append(QStringLiteral("panel"));
    }
    void addToolbarParameter(ParameterToolbar*, AbstractParameterModel*, unsigned int id) override
    {
        steps.append(QStringLiteral("bar ") + QString::number(id));
    }
    // These two are questions, not layout steps, so they answer with fixed values and leave no
    // entry in steps.
    QVariant cacheValue(NodeCache*, unsigned int) override { return {}; }
    int cacheOutputType(NodeCache*, unsigned int) override { return DataUnknown; }

private:
    // The counter is raised before the cast, so the first token has address 1 and none is null,
    // which would read as no group. name() casts the address back, making that token "g1" and the
    // next "g2".
    ParameterViewGroup* token() { return reinterpret_cast<ParameterViewGroup*>(std::uintptr_t(++m_made)); }
    static QString name(ParameterViewGroup* group)
    {
        return QStringLiteral("g") + QString::number(reinterpret_cast<std::uintptr_t>(group));
    }
    std::uintptr_t m_made = 0;
};

// Puts back the builder the library installed.
class SheetBuilderTest : public ::testing::Test
{
protected:
    // The installed builder is shared by the whole process. A RecordingBuilder is a local of the
    // test body and is already gone when this runs, so without it the next test would lay out
    // through a dead object.
    void TearDown() override { ParameterSheetBuilder::install(m_installed); }

    // Read while the fixture is constructed, before the test body can install anything else, so
    // this is the builder that was there before the test.
    ParameterSheetBuilder* m_installed = ParameterSheetBuilder::installed();
};

TEST_F(SheetBuilderTest, TheLibraryInstallsOne)
{
    EXPECT_NE(m_installed, nullptr);
}

TEST_F(SheetBuilderTest, ANodesPanelIsLaidOutStepByStepThroughTheBuilder)
{
    // Declared before the node, cache and layout, so it is destroyed after them and is still there
    // for whatever they do on their way out.
    RecordingBuilder recorder;
    ParameterSheetBuilder::install(&recorder);
    Node node("krel.test.node", 0);
    node.init();
    node.addUserParameter(new DoubleParameter(0, QVariant(1.0), 2));
    NodeCache cache(&node, nullptr);
    ParameterLayout layout(QByteArrayLiteral("test"));
    node.buildInterface(&cache, &layout);
    // Tokens number the groups in the order they are made: user parameters first, then the node's
    // own. Each group is made, filled and contracted before it goes on the sheet. The user
    // parameter was given id 1000, hence its row. The outer parentheses keep the macro from
    // splitting the list at its commas.
    EXPECT_EQ(recorder.steps, (QStringList{
                                  QStringLiteral("cache group User Parameters"),
                                  QStringLiteral("g1 row 1000"),
                                  QStringLiteral("g1 contract animated"),
                                  QStringLiteral("g1 on the sheet"),
                                  QStringLiteral("cache group Node"),
                                  QStringLiteral("g2 row 1"),
                                  QStringLiteral("g2 contract animated"),
                                  QStringLiteral("g2 on the sheet"),
                              }));
    // The recorder's addGroup() merely writes the step down, so a group found here would have been
    // put on the sheet past the builder.
    EXPECT_TRUE(layout.groups().isEmpty()) << "only the builder touches the sheet";
}

TEST_F(SheetBuilderTest, WithNoBuilderNothingIsLaidOut)
{
    // Null is a valid state: the same calls as in the recorded case must then run through and
    // leave the sheet bare.
    ParameterSheetBuilder::install(nullptr);
    Node node("krel.test.node", 0);
    node.init();
    node.addUserParameter(new DoubleParameter(0, QVariant(1.0), 2));
    NodeCache cache(&node, nullptr);
    ParameterLayout layout(QByteArrayLiteral("test"));
    node.buildInterface(&cache, &layout);
    EXPECT_TRUE(layout.findChildren<ParameterViewGroup*>().isEmpty());
    SheetGroup group(&cache, QStringLiteral("G"));
    EXPECT_EQ(group.group(), nullptr);
    // With no builder the group is null from the start, yet each call still has to return the
    // object so that the chain can go on.
    group.add({1, 2}).contract(false).expand(false).setBackgroundColor(Qt::red).addTo(&layout);
    EXPECT_TRUE(layout.findChildren<ParameterViewGroup*>().isEmpty());
}

TEST_F(SheetBuilderTest, AGroupGivenToNoSheetIsDropped)
{
    Node node("krel.test.node", 0);
    node.init();
    // No builder is installed by this test, so the library's own makes a real group here, not a
    // token.
    SheetGroup group(&node, QStringLiteral("G"));
    ASSERT_NE(group.group(), nullptr);
    // Handing the group to a null sheet clears group(), which was set a line earlier.
    group.add(1).addTo(nullptr);
    EXPECT_EQ(group.group(), nullptr);
    // Later steps reach no group.
    group.expand(false).add(1);

    ParameterLayout layout(QByteArrayLiteral("test"));
    SheetGroup kept(&node, QStringLiteral("K"));
    // Given a real sheet, the SheetGroup keeps its pointer, so expand() after addTo() still has a
    // group to work on, and the sheet and kept refer to the same one.
    kept.add(1).addTo(&layout).expand(false);
    ASSERT_EQ(layout.groups().size(), 1);
    EXPECT_EQ(layout.groups().first(), kept.group());
    EXPECT_EQ(kept.group()->parameterIds(), QVector<unsigned int>{1});
    EXPECT_EQ(kept.group()->model(), &node);
}

} // namespace sheet_builder_test
} // namespace krel::test
