// The settings editor and the palette editor's pictures as the program
// shows them with the standard module loaded: the module's pages with their
// titles, the general page reading the program's own default settings, and
// the palette tool bar's icons from the module's icon table.

#include "studio/core/core.h"
#include "studio/core/settings.h"
#include "studio/gui/panel.h"
#include "studio/parameter_views/settings_page.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/paged_widget.h"
#include "studio/widgets/widget_fixture.h"


#include <memory>

namespace krel::test {
namespace settings_in_program_test {

class SettingsInTheProgram : public WidgetTest
{
};

TEST_F(SettingsInTheProgram, TheEditorListsTheModulesPagesWithTheirTitles)
{
    std::unique_ptr<Panel> panel(PluginFactory::installed()->createPanel(QByteArrayLiteral("krel.panel.settings_editor")));
    ASSERT_NE(panel, nullptr);
    panel->init();
    // The module's classes are not linked here: the panel is read through
    // the framework's widgets it is made of.
    auto* paged = panel->findChild<PagedWidget*>();
    ASSERT_NE(paged, nullptr);
    const QList<QByteArray> ids = krel::core::settings()->pageIds();
    ASSERT_GE(ids.size(), 2);
    EXPECT_EQ(ids.first(), QByteArray("krel.core.settings.general"));
    EXPECT_EQ(ids.last(), QByteArray("krel.core.settings.scratch"));
    ASSERT_EQ(paged->pageCount(), ids.size());
    EXPECT_EQ(paged->pageButton(0)->title(), QStringLiteral("General"));
    EXPECT_EQ(paged->pageButton(paged->pageCount() - 1)->title(), QStringLiteral("Scratch Files"));
    EXPECT_EQ(translateString("krel.panel.settings_editor"), QStringLiteral("Settings"));

    // The program's defaults file, not the page's own fallback, decides
    // what a new user sees.
    auto* page = qobject_cast<SettingsPage*>(paged->contentWidget());
    ASSERT_NE(page, nullptr);
    const unsigned int undoSize = 2;
    const unsigned int viewportMargin = 8;
    EXPECT_EQ(page->parameterValue(undoSize).toInt(), applicationSetting("krel.settings.undo.max_size").toInt());
    EXPECT_EQ(page->parameterValue(viewportMargin).toInt(), 4);
}

TEST_F(SettingsInTheProgram, ThePaletteToolBarHasItsPictures)
{
    for (const char* id : {"krel.plugin.palette.create_color", "krel.plugin.palette.create_gradient",
                           "krel.plugin.palette.create_pattern", "krel.plugin.palette.export",
                           "krel.plugin.palette.rename", "krel.plugin.palette.delete"})
        EXPECT_FALSE(createIcon(QByteArray(id), QSize()).isNull()) << id;
}

} // namespace settings_in_program_test
} // namespace krel::test
