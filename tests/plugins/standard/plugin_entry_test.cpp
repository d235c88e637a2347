// The plug-in file's entry point: the root object it hands the loader.

#include "plugins/standard/plugin/krel_plugins.h"
#include "studio/widgets/widget_fixture.h"

#include <QPointer>

// What Qt's plug-in declaration exports from the plug-in's objects.
extern "C" QObject* qt_plugin_instance();

namespace krel::test {
using namespace krel::standard;
namespace plugin_entry_test {

using StandardEntryPoint = WidgetTest;

TEST_F(StandardEntryPoint, HandsOutOneRootObjectUntilItIsDeleted)
{
    QObject* first = qt_plugin_instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_NE(qobject_cast<IPlugin*>(first), nullptr);
    EXPECT_NE(qobject_cast<KrelPlugins*>(first), nullptr);
    EXPECT_EQ(qt_plugin_instance(), first);

    first->setObjectName(QStringLiteral("first"));
    QPointer<QObject> guard(first);
    delete first;
    ASSERT_TRUE(guard.isNull());
    QObject* second = qt_plugin_instance();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->objectName().isEmpty()) << "a new object, not the deleted one";
    EXPECT_NE(qobject_cast<KrelPlugins*>(second), nullptr);
    EXPECT_EQ(qt_plugin_instance(), second);
    delete second;
}

} // namespace plugin_entry_test
} // namespace krel::test
