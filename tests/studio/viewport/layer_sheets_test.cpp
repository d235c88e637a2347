// The parameter sheets of the viewport's own layers: one group each, listed
// by the sheet, with its rows in order; the background's
// group opens at once. The panel a layer builds is one sheet in a box
// without spacing and a margin of 6.

#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/viewport/background_layer.h"
#include "studio/viewport/grid_layer.h"
#include "studio/viewport/guide_layer.h"
#include "studio/viewport/scene_frame_layer.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace krel::test {
namespace layer_sheets_test {

struct Sheet
{
    QString title;
    QVector<unsigned int> rows;
    bool open = false;
    // Stays at -1 unless exactly one group is found, so a layer with no group or several fails the
    // test's count of 1.
    int listed = -1;
};

// Lets the layer fill a temporary sheet and copies what the tests compare, because the groups are
// destroyed with the sheet on return.
Sheet sheetOf(ViewportLayer* layer)
{
    ParameterLayout layout(QByteArrayLiteral("test"));
    layer->layoutParameters(layer, &layout);
    Sheet sheet;
    // Groups are found by searching the children, while the listed count comes from the sheet's
    // own list. A group that was created but never listed would show up as a difference.
    const QList<ParameterViewGroup*> groups = layout.findChildren<ParameterViewGroup*>();
    if (groups.size() != 1)
        return sheet;
    sheet.title = groups.first()->title();
    sheet.rows = groups.first()->parameterIds();
    sheet.open = groups.first()->isExpanded();
    sheet.listed = layout.groups().size();
    return sheet;
}

TEST(ViewportLayerSheets, OneGroupWithTheRowsInOrder)
{
    // One row of the table. The layer is made by a function, so it exists only while its own row
    // is being checked.
    struct Case
    {
        const char* name;
        std::function<ViewportLayer*()> make;
        QVector<unsigned int> rows;
        bool open;
    };
    const std::vector<Case> cases = {
        {"background", [] { return new BackgroundLayer(); }, {0, 1, 2, 3}, true},
        {"grid", [] { return new GridLayer(); }, {0, 2, 1, 3}, false},
        {"scene frame", [] { return new SceneFrameLayer(); }, {0, 4, 1, 2, 3}, false},
        {"guides", [] { return new GuideLayer(); }, {0, 1, 2, 3}, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<ViewportLayer> layer(row.make());
        layer->init();
        const Sheet sheet = sheetOf(layer.get());
        // The group carries the layer's id as its title.
        EXPECT_EQ(sheet.title, QString::fromLatin1(layer->layerId()));
        EXPECT_EQ(sheet.rows, row.rows);
        EXPECT_EQ(sheet.open, row.open);
        EXPECT_EQ(sheet.listed, 1);
    }
}

TEST(ViewportLayerSheets, ThePanelIsOneSheetInABox)
{
    // The layer is declared before the panel, so the panel and the sheet in it are destroyed
    // first.
    GridLayer layer;
    layer.init();
    QWidget panel;
    layer.buildInterface(&panel, nullptr);
    auto* box = qobject_cast<QVBoxLayout*>(panel.layout());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->spacing(), 0);
    EXPECT_EQ(box->contentsMargins(), QMargins(6, 6, 6, 6));
    ASSERT_EQ(box->count(), 1);
    auto* sheet = qobject_cast<ParameterLayout*>(box->itemAt(0)->widget());
    ASSERT_NE(sheet, nullptr);
    // The sheet that a layer makes for itself has no id, unlike the one sheetOf passes in.
    EXPECT_TRUE(sheet->id().isEmpty());
    EXPECT_EQ(sheet->findChildren<ParameterViewGroup*>().size(), 1);
}

TEST(ViewportLayerSheets, NoPanelGetsNothing)
{
    GridLayer layer;
    layer.init();
    // Both the panel and the sheet may be null. There is no result to compare, so the test passes
    // by returning from both calls.
    layer.buildInterface(nullptr, nullptr);
    ParameterLayout* none = nullptr;
    layer.layoutParameters(&layer, none);
    SUCCEED();
}

} // namespace layer_sheets_test
} // namespace krel::test
