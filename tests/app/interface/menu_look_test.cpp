// Menus under the program's own style sheet: an entry that cannot be chosen
// is drawn dimmer than one that can, so a person sees at a glance which
// entries answer a click (the File menu before a project is open, the
// Create menu's entries that need one).

#include "studio/widgets/widget_fixture.h"

#include "studio/core/core.h"
#include "studio/core/settings.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QMenu>

#include <algorithm>
#include <memory>

namespace krel::test {
namespace menu_look_test {

// The brightest text pixel inside an entry's rectangle (the menu's
// background is darker than any text colour of the theme).
int brightestIn(const QImage& image, const QRect& rect)
{
    int best = 0;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, qGray(image.pixel(x, y)));
    return best;
}

class MenuLook : public WidgetTest
{
};

TEST_F(MenuLook, AnEntryThatCannotBeChosenIsDrawnDimmerThanOneThatCan)
{
    // The program's own sheet, its colours filled in by the settings store.
    QFile sheet(QStringLiteral(KREL_SOURCE_DIR "/resources/app/styles.css"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    bool error = false;
    const QString styles = core::settings()->injectSettings(QString::fromUtf8(sheet.readAll()), &error);
    ASSERT_FALSE(error);
    auto owned = std::make_unique<QMenu>();
    QMenu* menu = owned.get();
    menu->setStyleSheet(styles);
    QAction* enabled = menu->addAction(QStringLiteral("Save Everything"));
    QAction* disabled = menu->addAction(QStringLiteral("Save Everything"));
    disabled->setEnabled(false);
    menu->popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QImage picture = menu->grab().toImage();
    const int on = brightestIn(picture, menu->actionGeometry(enabled));
    const int off = brightestIn(picture, menu->actionGeometry(disabled));
    EXPECT_LT(off + 40, on) << "enabled entry " << on << ", disabled entry " << off;
    menu->close();
}

} // namespace menu_look_test
} // namespace krel::test
