// The about window as a user meets it: the application's page first, each
// plug-in's page, and the licence texts under them.

#include "studio/widgets/widget_fixture.h"

#include "studio/gui/about_model.h"
#include "studio/gui/about_window.h"
#include "studio/plugins/iplugin.h"

#include <QFormLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeView>

namespace krel::test {
namespace about_window_test {

// A plug-in with fixed answers that can be compared word for word on its page. Only the licences
// vary: a test fills m_licenses with a title and the name of a file in the plug-in's folder.
class AboutPlugin : public QObject, public IPlugin
{
public:
    bool initialize(const PluginContext&) override { return true; }
    QVersionNumber version() override { return QVersionNumber(2, 5, 1); }
    QString name() override { return QStringLiteral("Shapes"); }
    QString description() override { return QStringLiteral("Basic shapes"); }
    QString id() override { return QStringLiteral("krel.test.shapes"); }
    QHash<QString, QString> licenses() const override { return m_licenses; }
    QVariant credits() override { return QStringLiteral("The shapes team"); }
    QHash<QString, QString> m_licenses;
};

class AboutWindowTest : public WidgetTest
{
protected:
    // Reads the page that is showing, across all form layouts below the content widget. itemAt()
    // gives null where a row has no label of its own, so such rows are passed over.
    QStringList rowLabels(AboutWindow* window)
    {
        QStringList labels;
        for (QFormLayout* form : window->content()->findChildren<QFormLayout*>()) {
            for (int row = 0; row < form->rowCount(); ++row) {
                if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole))
                    if (auto* label = qobject_cast<QLabel*>(item->widget()))
                        labels << label->text();
            }
        }
        return labels;
    }
    // A field counts when it is a label or a text edit; anything else is skipped without a
    // placeholder. Positions therefore match rowLabels() only on pages whose rows each have a
    // label and one of these two fields.
    QStringList fieldTexts(AboutWindow* window)
    {
        QStringList texts;
        for (QFormLayout* form : window->content()->findChildren<QFormLayout*>()) {
            for (int row = 0; row < form->rowCount(); ++row) {
                QLayoutItem* item = form->itemAt(row, QFormLayout::FieldRole);
                if (auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr)
                    texts << label->text();
                else if (auto* edit = item ? qobject_cast<QTextEdit*>(item->widget()) : nullptr)
                    texts << edit->toPlainText();
            }
        }
        return texts;
    }
    // Goes through a real mouse click, so the window's own reaction to the selection is tested.
    // The tree is expanded first because a row under a collapsed parent has an empty rectangle,
    // and the click would miss it.
    void selectRow(AboutWindow* window, const QModelIndex& index)
    {
        window->tree()->expandAll();
        const QRect at = window->tree()->visualRect(index);
        QTest::mouseClick(window->tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
        settle();
    }
};

TEST_F(AboutWindowTest, WithoutPluginsItOpensOnTheApplicationPage)
{
    // The window deletes itself on closing, so a plain pointer would dangle. The QPointer turns
    // null instead, which is what the last check looks for.
    QPointer<AboutWindow> window = show(new AboutWindow, QSize(700, 450));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("About"));
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(window->model()->rowCount(), 1);
    EXPECT_EQ(window->model()->data(window->model()->index(0, 0)).toString(), QStringLiteral("Brevancor"));
    EXPECT_EQ(window->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_TRUE(window->tree()->selectionModel()->isSelected(window->model()->index(0, 0)));
    EXPECT_EQ(rowLabels(window), (QStringList{"Name", "Version", "Credits"}));
    const QStringList texts = fieldTexts(window);
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], QCoreApplication::applicationName());
    EXPECT_EQ(texts[1], QCoreApplication::applicationVersion());
    // The credits end with the current year, so the expectation is taken from the clock and not
    // written out.
    EXPECT_TRUE(texts[2].endsWith(QDate::currentDate().toString(QStringLiteral("yyyy"))));
    window->close();
    // Qt deletes such a window later, from the event loop, so the pointer is not yet null right
    // after close().
    settle();
    EXPECT_TRUE(window.isNull());
}

TEST_F(AboutWindowTest, PluginsShowTheirPageAndLicenceTexts)
{
    QTemporaryDir folder;
    QFile text(folder.path() + QStringLiteral("/mit.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The length is given because the text has a zero byte inside: 21 characters, the zero, then
    // 11 more make 33. Without it the array would end at the zero and the hidden tail would never
    // reach the file.
    text.write(QByteArray("Permission is granted\0hidden tail", 33));
    text.close();
    AboutPlugin bare;
    AboutPlugin licensed;
    licensed.setFolderPath(folder.path());
    licensed.m_licenses.insert(QStringLiteral("MIT"), QStringLiteral("mit.txt"));
    licensed.m_licenses.insert(QStringLiteral("Gone"), QStringLiteral("missing.txt"));
    // antigrain.txt is not written to the folder. The licence still gets its row, since the tree
    // lists titles and the file matters when its page is opened.
    QHash<QString, QString> appLicenses{{QStringLiteral("AGG"), QStringLiteral("antigrain.txt")}};
    auto* model = new AboutModel(appLicenses, folder.path(), {&bare, &licensed});
    AboutWindow* window = show(new AboutWindow(model), QSize(700, 450));

    // Row 0 is the application, then the plug-ins in the order given. Their licences are child
    // rows: one for the application, none for the bare plug-in, two for the licensed one.
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 1);
    EXPECT_EQ(model->rowCount(model->index(1, 0)), 0);
    ASSERT_EQ(model->rowCount(model->index(2, 0)), 2);
    const QModelIndex child = model->index(0, 0, model->index(2, 0));
    EXPECT_EQ(model->parent(child), model->index(2, 0));
    EXPECT_FALSE(model->parent(model->index(2, 0)).isValid());

    selectRow(window, model->index(1, 0));
    EXPECT_EQ(rowLabels(window), (QStringList{"Name", "Version", "Description", "Credits"}));
    EXPECT_EQ(fieldTexts(window), (QStringList{"Shapes", "2.5.1", "Basic shapes", "The shapes team"}));

    // The licences come from a QHash, which has no dependable order, so the two rows are told
    // apart by their text.
    QModelIndex mit, gone;
    for (int row = 0; row < 2; ++row) {
        const QModelIndex index = model->index(row, 0, model->index(2, 0));
        (model->data(index).toString() == QStringLiteral("MIT") ? mit : gone) = index;
    }
    selectRow(window, mit);
    auto* shown = window->content()->findChild<QTextEdit*>();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isReadOnly());
    // The shown text stops at the zero byte, 21 characters in.
    EXPECT_EQ(shown->toPlainText(), QStringLiteral("Permission is granted"));

    selectRow(window, gone);
    // The message has two slashes between folder and file name, and the comparison is exact, so
    // both are spelled out.
    const QString expected = QStringLiteral("Unable to load file: ") + folder.path() + QStringLiteral("//missing.txt");
    // A file that cannot be read gives a page with a label in it, where the readable one had a
    // text edit.
    auto* failure = window->content()->findChild<QLabel*>();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->text(), expected);
    // Going back to another page must take the failure label away, not merely add the new page
    // beside it.
    selectRow(window, model->index(0, 0));
    for (QLabel* label : window->content()->findChildren<QLabel*>())
        EXPECT_NE(label->text(), expected);
}

} // namespace about_window_test
} // namespace krel::test
