// Every text the program puts on the screen is in words, with every plug-in
// installed: node kinds (name, add-node categories, parameter group titles,
// parameter labels and the options of option menus), library item types,
// menus and tool bars with their commands and tools, and the panels the
// menus open. A text that is empty or still a dotted id ("krel.core.x",
// or the id it was looked up by) is a missing entry of a language file.

#include "studio/widgets/widget_fixture.h"

#include "studio/commands/command.h"
#include "studio/commands/command_container.h"
#include "studio/commands/command_manager.h"
#include "studio/core/core.h"
#include "studio/core/icon_factory.h"
#include "studio/document/library_item.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/gui/menu_factory.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/multi_option_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter.h"
#include "studio/plugins/node_information.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/process_raster_plugin.h"
#include "studio/parameter_views/parameter_toolbar.h"
#include "studio/tools/tool.h"
#include "studio/tools/tool_manager.h"
#include "studio/viewport/viewport_layer.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QDataStream>
#include <QVersionNumber>
#include <QLabel>
#include <QRegularExpression>

#include <memory>

namespace krel::test {
namespace screen_texts_test {

// Empty, the id itself, or a dotted id of ours anywhere in the text.
bool isRawId(const QString& text, const QByteArray& id = QByteArray())
{
    // One segment after the prefix is enough for a match, so "krel.core.x" matches as "krel.core"
    // and a sentence with that id in its middle matches too. The word boundary keeps out a longer
    // word that merely ends in "krel", and a bare "krel." with nothing after the dot does not
    // match. The pattern is static, so it is built once for the many texts checked.
    static const QRegularExpression dotted(QStringLiteral("\\bkrel\\.[A-Za-z0-9_\\-]+"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    // This catches an id the pattern would miss, such as one without the krel prefix that comes
    // back untranslated. With the default empty id the comparison is skipped.
    if (!id.isEmpty() && trimmed == QString::fromLatin1(id))
        return true;
    return dotted.match(trimmed).hasMatch();
}

// Option views show an option named by an icon id as that picture.
bool isPicture(const QString& option)
{
    // Without an icon factory no option counts as a picture, so options then have to pass the
    // check for words.
    IconFactory* icons = core::icons();
    return icons && icons->containsIcon(option.toLatin1());
}

// The walkers record each fault as a line in m_faults and go on, so one run lists the faults of a
// whole test instead of stopping at the first. TearDown turns the list into a single failure. A
// walker called from a test therefore needs no assertion of its own, but a text it skips leaves no
// trace in the report.
class TextsOnScreen : public WidgetTest
{
protected:
    // The id is the one the text was looked up by, where there is one; passing it lets a text
    // equal to that id count as a fault. The where text serves only the report and should lead a
    // reader to the spot.
    void expectWords(const QString& text, const QString& where, const QByteArray& id = QByteArray())
    {
        if (isRawId(text, id))
            m_faults.append(where + QStringLiteral(": \"") + text + QLatin1Char('"'));
    }

    // Texts of the widgets inside a parameter sheet that show words:
    // labels, buttons with text and the entries of combo boxes. Empty
    // labels and icon buttons carry no text and are left alone.
    void walkWidgets(QWidget* root, const QString& where)
    {
        // findChildren goes down through the whole tree but leaves out root itself, so root has to
        // be the container of the widgets to check, not one of them.
        for (QLabel* label : root->findChildren<QLabel*>())
            if (!label->text().isEmpty() && isRawId(label->text()))
                m_faults.append(where + QStringLiteral(" label: \"") + label->text() + QLatin1Char('"'));
        for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
            if (!button->text().isEmpty() && isRawId(button->text()))
                m_faults.append(where + QStringLiteral(" button: \"") + button->text() + QLatin1Char('"'));
        // Each entry is read, not just the current one, so a raw id further down the list is found
        // without opening the box.
        for (QComboBox* box : root->findChildren<QComboBox*>())
            for (int i = 0; i < box->count(); ++i)
                if (!box->itemText(i).isEmpty() && isRawId(box->itemText(i)))
                    m_faults.append(where + QStringLiteral(" menu entry: \"") + box->itemText(i) + QLatin1Char('"'));
    }

    // Builds the parameter sheet of a node as a real layout and checks it twice: by the data of
    // each parameter in its groups, which gives exact places for the report, and then by the words
    // in the finished widgets. The layout lives on the stack, so the sheet is gone when the call
    // returns.
    void walkParameters(Node* node, NodeCache* cache, const QString& kind)
    {
        ParameterLayout layout("krel.test.texts");
        // Layers fill their sheet through a different method than other nodes. The attribute has
        // to be tested first, because static_cast does no check of its own and would turn a plain
        // node into an invalid Layer pointer.
        if (node->attributes() & Node::LayerAttribute)
            static_cast<Layer*>(node)->layoutParameters(cache, &layout);
        else
            node->buildInterface(cache, &layout);
        for (ParameterViewGroup* group : layout.groups()) {
            const QString where = kind + QStringLiteral(" group \"") + group->title() + QLatin1Char('"');
            expectWords(group->title(), kind + QStringLiteral(" group title"));
            for (unsigned int id : group->parameterIds()) {
                // The label is asked of the cache the sheet was built with, while the options
                // below are read from the node's own parameter.
                const QString label = cache->parameterData(id, Parameter::NameRole).toString();
                const QString at = where + QStringLiteral(" parameter ") + QString::number(id);
                expectWords(label, at + QStringLiteral(" label"));
                // Counted whether or not the label passed, since the count proves that the walk
                // took place and not that the texts are good.
                ++m_labels;
                Parameter* parameter = node->parameter(id);
                // dynamic_cast gives null both for a parameter of another type and for a null
                // parameter, so an id the node has no parameter for simply skips the option
                // checks.
                if (auto* option = dynamic_cast<OptionParameter*>(parameter)) {
                    // An option menu with no entries would pass the loop below without a single
                    // check, so it is recorded as a fault by itself.
                    if (option->options().isEmpty())
                        m_faults.append(at + QStringLiteral(" (") + label + QStringLiteral("): no options"));
                    for (const QString& text : option->options())
                        if (!isPicture(text))
                            expectWords(text, at + QStringLiteral(" (") + label + QStringLiteral(") option"));
                }
                if (auto* multi = dynamic_cast<MultiOptionParameter*>(parameter)) {
                    for (const QString& text : multi->options())
                        if (!isPicture(text))
                            expectWords(text, at + QStringLiteral(" (") + label + QStringLiteral(") option"));
                }
            }
        }
        // This pass covers words that belong to no parameter's name or options, such as extra
        // labels and buttons. Its faults name the kind only, as a widget found this way is not
        // traced back to its group.
        walkWidgets(&layout, kind);
    }

    // The names and options of parameters a model shows by id.
    void walkModel(AbstractParameterModel* model, const QList<unsigned int>& ids, const QString& where)
    {
        // The model answers for both the labels and the parameters here, so tools and raster
        // processes can be passed directly, without a node or a cache. These labels do not add to
        // m_labels.
        for (unsigned int id : ids) {
            const QString label = model->parameterData(id, Parameter::NameRole).toString();
            const QString at = where + QStringLiteral(" parameter ") + QString::number(id);
            expectWords(label, at + QStringLiteral(" label"));
            if (auto* option = dynamic_cast<OptionParameter*>(model->parameter(id)))
                for (const QString& text : option->options())
                    if (!isPicture(text))
                        expectWords(text, at + QStringLiteral(" (") + label + QStringLiteral(") option"));
        }
    }

    // Checks the children of an item and goes down into submenus; the item's own name is left to
    // the caller. The where text grows into a trail on the way, so a fault in a submenu "Edit"
    // under "main" is reported as "main > Edit".
    void walkMenuItem(const MenuItem& item, const QString& where)
    {
        CommandContainer* root = core::commands()->rootContainer();
        for (const MenuItem& child : item.items) {
            switch (child.type) {
            case MenuItem::Menu:
                expectWords(translateString(child.id), where + QStringLiteral(" menu"), child.id);
                walkMenuItem(child, where + QStringLiteral(" > ") + translateString(child.id));
                break;
            case MenuItem::Command: {
                // An existing action is looked up first and a command is created only when there
                // is none, so a command already in the container is not made a second time.
                QAction* action = root->actionForCommandId(child.id);
                if (!action) {
                    Command* command = root->createCommand(child.id);
                    action = command ? command->action() : nullptr;
                }
                // The break leaves the switch and not the loop: the missing command is recorded
                // and the next child is still walked.
                if (!action) {
                    m_faults.append(where + QStringLiteral(": no command ") + QString::fromLatin1(child.id));
                    break;
                }
                expectWords(action->text(), where + QStringLiteral(" command ") + QString::fromLatin1(child.id),
                            child.id);
                // A command that opens a panel shows the panel's title.
                Command* command = root->findCommand(child.id);
                // A command without a "panelId" argument yields an invalid QVariant, which
                // converts to an empty byte array. Empty thus means that the command opens no
                // panel, and the title check is skipped.
                const QByteArray panel = command ? command->arguments().value(QStringLiteral("panelId")).toByteArray()
                                                 : QByteArray();
                if (!panel.isEmpty())
                    expectWords(translateString(panel), QStringLiteral("panel ") + QString::fromLatin1(panel), panel);
                break;
            }
            case MenuItem::Tool: {
                QAction* action = core::tools()->actionForToolId(child.id);
                if (!action)
                    m_faults.append(where + QStringLiteral(": no tool ") + QString::fromLatin1(child.id));
                else
                    expectWords(action->text(), where + QStringLiteral(" tool ") + QString::fromLatin1(child.id),
                                child.id);
                break;
            }
            // Other item types are passed over without a record, so a new type that shows text
            // needs a case here to be checked.
            default: break;
            }
        }
    }

    void TearDown() override
    {
        // This has to be EXPECT and not ASSERT: a fatal assertion returns from the function at
        // once, and the base class's TearDown would be left out. GoogleTest also runs it after a
        // test body that an ASSERT cut short, so the faults found up to then are still reported.
        EXPECT_TRUE(m_faults.isEmpty()) << m_faults.size() << " texts are ids or empty:\n"
                                        << m_faults.join(QLatin1Char('\n')).toStdString();
        WidgetTest::TearDown();
    }

    // GoogleTest builds a new fixture object for each test, so the list and the count start empty
    // and nothing carries over from one test to the next.
    QStringList m_faults;
    int m_labels = 0;
};

TEST_F(TextsOnScreen, NodeKindsTheirCategoriesParametersAndOptions)
{
    openGraph({});
    PluginFactory* registry = PluginFactory::installed();
    ASSERT_NE(registry, nullptr);
    const QList<NodeInformation> infos = registry->nodesWithAttributes(-1);
    // A handful of kinds would let the loop pass while checking next to nothing, so a low count
    // stops the test here.
    ASSERT_GT(infos.size(), 100);
    for (const NodeInformation& info : infos) {
        // Records of a factory alone carry no id: the node tells its kind.
        QByteArray kind = info.id;
        if (kind.isEmpty() && info.factory) {
            // The probe serves only to ask for the kind and is deleted at the end of this block;
            // the node that gets checked is created by the registry further down.
            std::unique_ptr<Node> probe(info.factory());
            kind = probe ? probe->nodeType() : QByteArray();
        }
        // A record with neither an id nor a factory, or whose factory gives no node, has no kind
        // to look up and is skipped without a fault.
        if (kind.isEmpty())
            continue;
        const QString where = QStringLiteral("kind ") + QString::fromLatin1(kind);
        // The Type column of a library item that holds the node.
        expectWords(translateString(kind), where + QStringLiteral(" type"), kind);
        // Title and categories are checked only for records with an id. A kind learnt from the
        // probe still goes through the checks of type, new node name and parameters.
        if (!info.id.isEmpty()) {
            expectWords(info.title, where + QStringLiteral(" title"), kind);
            for (const QByteArray& category : info.categories)
                expectWords(translateString(category), where + QStringLiteral(" category"), category);
        }
        std::unique_ptr<Node> node(registry->createNode(kind, true));
        if (!node) {
            m_faults.append(where + QStringLiteral(": no node"));
            continue;
        }
        // The name a new node of the kind gets.
        expectWords(node->name(), where + QStringLiteral(" new node name"), kind);
        // The cache is given a bare pointer to the node and is declared after it, so it is
        // destroyed first and does not outlive what it points to.
        NodeCache cache(node.get(), nullptr);
        walkParameters(node.get(), &cache, where);
    }
    // The walk reached the parameters at all.
    EXPECT_GT(m_labels, 500);
}

TEST_F(TextsOnScreen, MenusToolBarsCommandsToolsAndPanels)
{
    openGraph({});
    MenuFactory* menus = core().gui()->menus();
    ASSERT_NE(menus, nullptr);
    ASSERT_FALSE(menus->rootIds().isEmpty());
    for (const QByteArray& id : menus->rootIds()) {
        const MenuItem* root = menus->item(id);
        ASSERT_NE(root, nullptr);
        // Tool bars are named by their title in the window's bar menu.
        if (root->type == MenuItem::ToolBar)
            expectWords(translateString(id), QStringLiteral("tool bar"), id);
        // The trail begins with the raw id of the root. That is no fault, because only the texts
        // handed to expectWords are judged, not the places they are reported at.
        walkMenuItem(*root, QString::fromLatin1(id));
    }
    // The tools are gone through once more by the manager's own list, so one that no menu or tool
    // bar holds is checked as well.
    for (const QByteArray& id : core::tools()->toolIds()) {
        QAction* action = core::tools()->actionForToolId(id);
        ASSERT_NE(action, nullptr);
        expectWords(action->text(), QStringLiteral("tool ") + QString::fromLatin1(id), id);
    }
    // Commands no menu lists still reach the quick search and the panels'
    // own menus: those whose id has no text of its own are looked at with
    // the title their action shows.
    CommandContainer* container = core::commands()->rootContainer();
    // A command that a menu also lists can be reported twice, once with its menu trail and once by
    // its id alone.
    for (const QByteArray& id : PluginFactory::installed()->searchCommands(QStringLiteral("krel."))) {
        QAction* action = container->actionForCommandId(id);
        if (!action) {
            Command* command = container->createCommand(id);
            action = command ? command->action() : nullptr;
        }
        if (!action)
            m_faults.append(QStringLiteral("no command ") + QString::fromLatin1(id));
        else
            expectWords(action->text(), QStringLiteral("command ") + QString::fromLatin1(id), id);
    }
}

TEST_F(TextsOnScreen, ToolOptionsBars)
{
    openGraph({});
    for (const QByteArray& id : core::tools()->toolIds()) {
        core::tools()->activateTool(id);
        Tool* tool = core::tools()->currentTool();
        // The id is compared because the tool before may still be the current one. If B does not
        // start while A stays active, the current tool is not null but its id is A's, and without
        // the comparison A's bar would be checked under B's name.
        if (!tool || tool->id() != id) {
            m_faults.append(QStringLiteral("tool ") + QString::fromLatin1(id) + QStringLiteral(" does not start"));
            continue;
        }
        const QString where = QStringLiteral("tool ") + QString::fromLatin1(id);
        ParameterToolbar bar;
        tool->buildToolbar(&bar);
        walkWidgets(&bar, where);
        // The walk over the parameters also reaches names and options that no widget in the bar
        // shows at this moment.
        walkModel(tool, tool->parameterIds(), where);
    }
    // The loop leaves its last tool active, so it is put away before the fixture is torn down.
    core::tools()->setTool(nullptr);
}

TEST_F(TextsOnScreen, ViewportOverlayPanels)
{
    openGraph({});
    for (const QByteArray& id : PluginFactory::installed()->layerIds()) {
        std::unique_ptr<ViewportLayer> layer(PluginFactory::installed()->createViewportLayer(id));
        if (!layer)
            continue;
        const QString where = QStringLiteral("overlay ") + QString::fromLatin1(id);
        expectWords(translateString(id), where + QStringLiteral(" title"), id);
        ParameterLayout layout("krel.test.texts");
        // The layer is passed to its own method as the first argument, the place where
        // walkParameters hands a layer its node cache. The layout is declared after the layer and
        // is destroyed before it.
        layer->layoutParameters(layer.get(), &layout);
        walkWidgets(&layout, where);
    }
}

TEST_F(TextsOnScreen, RasterProcessGroups)
{
    openGraph({});
    const QVector<QByteArray> ids = PluginFactory::installed()->processRasterPluginIds();
    ASSERT_FALSE(ids.isEmpty());
    for (const QByteArray& id : ids) {
        std::unique_ptr<ProcessRasterPlugin> process(PluginFactory::installed()->createProcessRasterPlugin(id));
        if (!process)
            continue;
        const QString where = QStringLiteral("raster process ") + QString::fromLatin1(id);
        expectWords(translateString(id), where + QStringLiteral(" title"), id);
        ParameterViewGroup group(process.get(), translateString(id));
        process->layoutParameters(&group);
        // The ids are kept in a named variable so that begin() and end() below belong to the same
        // container while the list is built from them.
        const QVector<unsigned int> shown = group.parameterIds();
        walkModel(process.get(), QList<unsigned int>(shown.begin(), shown.end()), where);
        walkWidgets(&group, where);
    }
}

TEST_F(TextsOnScreen, EveryPanelOfTheWindowMenu)
{
    openGraph({});
    // Every panel the Window menu opens, each once.
    const MenuItem* root = core().gui()->menus()->item("krel.core.menus.root");
    ASSERT_NE(root, nullptr);
    CommandContainer* container = core::commands()->rootContainer();
    for (const MenuItem& menu : root->items) {
        // Only the Window menu is used, and only its direct entries: a submenu is not a command,
        // so it ends up with a null command below and is skipped.
        if (menu.id != "krel.core.menus.window")
            continue;
        for (const MenuItem& entry : menu.items) {
            Command* command = entry.type == MenuItem::Command ? container->findCommand(entry.id) : nullptr;
            if (!command)
                command = entry.type == MenuItem::Command ? container->createCommand(entry.id) : nullptr;
            // Panels only: the settings open a window of their own.
            if (!command || command->arguments().value(QStringLiteral("panelId")).toByteArray().isEmpty())
                continue;
            if (entry.id.contains("settings"))
                continue;
            command->action()->trigger();
            // Pending work is let through after each trigger, so a panel is in place before the
            // next one opens and before the widgets are walked.
            settle();
        }
    }
    // The walk starts once the panels have been triggered and takes in each visible window, the
    // main window included. Only the top window has to be visible; texts inside its hidden
    // children are checked too.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        const QString where = QStringLiteral("window \"") + top->windowTitle() + QLatin1Char('"');
        walkWidgets(top, where);
        for (QHeaderView* header : top->findChildren<QHeaderView*>()) {
            QAbstractItemModel* model = header->model();
            if (!model)
                continue;
            for (int i = 0; i < header->count(); ++i) {
                // A hidden column or one of zero width shows no heading, so a missing text there
                // is no fault.
                if (header->isSectionHidden(i) || header->sectionSize(i) == 0)
                    continue;
                // A column headed by a picture (the model's, or one its
                // header paints, named by the column's tool tip) carries no
                // text.
                const QVariant picture = model->headerData(i, header->orientation(), Qt::DecorationRole);
                const QString tip = model->headerData(i, header->orientation(), Qt::ToolTipRole).toString();
                const QString text = model->headerData(i, header->orientation()).toString();
                // Only an empty heading can be excused. With a picture or a tool tip it is
                // skipped, without either it goes on and is recorded as empty; a heading that has
                // text is checked even beside a picture.
                if (text.isEmpty() && (picture.isValid() || !tip.isEmpty()))
                    continue;
                // Headers have no title to report them by, so the class name of the model tells
                // which table the column belongs to.
                expectWords(text, where + QStringLiteral(" ") + QLatin1String(model->metaObject()->className())
                                      + QStringLiteral(" column ") + QString::number(i));
            }
        }
    }
}

TEST_F(TextsOnScreen, LibraryItemTypes)
{
    openGraph({});
    for (const char* type : {"krel.core.library.node", "krel.core.library.internal_raster", "krel.core.library.color",
                             "krel.core.library.gradient", "krel.core.library.pattern", "krel.core.library.material",
                             "krel.core.library.internal_graphic", "krel.core.library.external_raster",
                             "krel.core.library.folder", "krel.core.library.palette"}) {
        std::unique_ptr<LibraryItem> item(PluginFactory::installed()->createLibraryItem(QByteArray(type)));
        if (!item)
            continue;
        expectWords(item->typeName(), QStringLiteral("library item type"), QByteArray(type));
    }
}

TEST_F(TextsOnScreen, ATypeNameStoredAsAnIdReadsBackInWords)
{
    // A project saved while scenes had no type text of their own keeps the
    // id in its item records; the Library's Type column shows words.
    LibraryItem written(QStringLiteral("Demo"), QByteArrayLiteral("krel.core.library.node"));
    written.setTypeName(QStringLiteral("krel.core.graphic_scene"));
    QByteArray bytes;
    {
        // The stream lives in a block of its own, so it is finished with the byte array before the
        // array is read below.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        written.writeToStream(out, 0);
    }
    QDataStream in(bytes);
    LibraryItem read(QByteArrayLiteral("krel.core.library.node"));
    read.readFromStream(in, QVersionNumber(1, 2, 25));
    // The status shows that the reader did not run past the end of the record; bytes left over at
    // the end would not change it.
    ASSERT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(read.name(), QStringLiteral("Demo"));
    EXPECT_EQ(read.typeName(), translateString("krel.core.graphic_scene"));
    // The comparison above would also hold if the lookup handed back the id itself, as both sides
    // would then be the same id. This check makes sure that the shared text is really in words.
    expectWords(read.typeName(), QStringLiteral("stored type name"), "krel.core.graphic_scene");
    // A name in words stays as it was written.
    written.setTypeName(QStringLiteral("My Things"));
    // Without clearing, a shorter second record could leave the tail of the first one behind it.
    // The first input stream works on its own copy of the bytes and is not disturbed.
    bytes.clear();
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        written.writeToStream(out, 0);
    }
    QDataStream again(bytes);
    // The same item is read into again, so the type name from the first record has to be replaced
    // for the last check to pass.
    read.readFromStream(again, QVersionNumber(1, 2, 25));
    EXPECT_EQ(read.typeName(), QStringLiteral("My Things"));
}

} // namespace screen_texts_test
} // namespace krel::test
