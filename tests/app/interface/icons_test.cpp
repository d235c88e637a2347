// Every icon the program's sources name has its picture once every plug-in
// is installed: a name without one shows as an empty button or a white
// square. The names are read from the sources where they are handed to the
// icon factory or to the helpers that build buttons from an icon name.

#include "studio/widgets/widget_fixture.h"

#include "studio/core/core.h"
#include "studio/core/icon_factory.h"
#include "studio/tools/tool_manager.h"

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace krel::test {
namespace icons_test {

// Icon names written as literals at the calls that take them.
QSet<QByteArray> iconIdsInSources()
{
    static const QRegularExpression call(QStringLiteral(
        "\\b(createIcon|createPixmapIcon|createPixmap|maskViewButton|transportButton|makeAction)\\(\\s*"
        "(?:QByteArrayLiteral\\(|QByteArray\\()?\"(krel\\.[a-z0-9_.\\-]+)\""));
    QSet<QByteArray> ids;
    for (const char* folder : {"studio", "plugins", "app"}) {
        QDirIterator it(QStringLiteral(KREL_SOURCE_DIR "/") + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            auto matches = call.globalMatch(text);
            while (matches.hasNext())
                ids.insert(matches.next().captured(2).toLatin1());
        }
    }
    return ids;
}

class IconsInTheProgram : public WidgetTest
{
};

TEST_F(IconsInTheProgram, EveryIconNamedInTheSourcesHasAPicture)
{
    IconFactory* icons = core::icons();
    ASSERT_NE(icons, nullptr);
    const QSet<QByteArray> ids = iconIdsInSources();
    // The scan finds the calls at all (the transport and the graph
    // browser's buttons among them).
    ASSERT_TRUE(ids.contains("krel.plugin.icon.play"));
    ASSERT_TRUE(ids.contains("krel.core.panel.graph_browser.lock"));
    QStringList missing;
    for (const QByteArray& id : ids)
        if (!icons->containsIcon(id) || icons->createIcon(id, QSize(-1, -1)).isNull())
            missing << QString::fromLatin1(id);
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}

TEST_F(IconsInTheProgram, EveryToolHasAPicture)
{
    QStringList missing;
    for (const QByteArray& id : core::tools()->toolIds()) {
        QAction* action = core::tools()->actionForToolId(id);
        if (!action || action->icon().isNull())
            missing << QString::fromLatin1(id);
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}

TEST_F(IconsInTheProgram, ThePlayButtonShowsPauseWhileItPlays)
{
    const QIcon play = core::icons()->createIcon("krel.plugin.icon.play", QSize(-1, -1));
    ASSERT_FALSE(play.isNull());
    const QImage off = play.pixmap(QSize(32, 32), QIcon::Normal, QIcon::Off).toImage();
    const QImage on = play.pixmap(QSize(32, 32), QIcon::Normal, QIcon::On).toImage();
    EXPECT_NE(off, on);
}

} // namespace icons_test
} // namespace krel::test
