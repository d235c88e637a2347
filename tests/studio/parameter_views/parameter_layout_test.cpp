// Parameter sheets and the project plug-in that remembers their expanded
// groups: saving and restoring through the open project, the first-time
// defaults, the saver's body in a project written and opened again, and
// damaged bodies.

#include "studio/document/project.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_layout_state_saver.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/plugins/project_plugin.h"
#include "studio/widgets/widget_fixture.h"

#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace krel::test {
namespace parameter_layout_test {

// Checks how a sheet of expandable groups keeps its open state from one instance to the next. A
// test builds sheets with sheet(), opens chosen groups with setExpanded(), saves, restores into a
// second sheet of the same id and compares expanded() with the saved indices. The state lives in a
// saver plug-in of the current project, so a save through a sheet takes hold only after
// openProject(). The body tests use savers on the stack and need no project. The fixture owns the
// sheets and deletes them before the base tear-down.
class ParameterLayoutTest : public WidgetTest
{
protected:
    // The result is whatever is current after the core has taken the project over, which is also
    // what saver() looks at later.
    Project* openProject()
    {
        auto* project = new Project(false);
        core().openProject(project);
        return Project::current();
    }

    // A sheet of `count` groups; the indices in defaults are expanded by
    // default.
    ParameterLayout* sheet(const QByteArray& id, int count, const QVector<int>& defaults = {})
    {
        auto* layout = new ParameterLayout(id);
        for (int i = 0; i < count; ++i) {
            auto* group = new ParameterViewGroup(nullptr, QStringLiteral("Group %1").arg(i));
            // With count 4 and defaults {1, 2}, groups 1 and 2 are marked and 0 and 3 are not. An
            // index past the count marks nothing.
            group->setIsDefaultExpanded(defaults.contains(i));
            layout->addGroup(group);
        }
        layout->endLayout();
        // The fixture owns the sheet from here. The caller gets a borrowed pointer that stays good
        // until TearDown(), since a growing vector moves the unique_ptrs and not the sheets.
        m_sheets.emplace_back(layout);
        return layout;
    }

    // Walks the groups in sheet order, so the indices come out ascending and can be compared
    // directly with a literal such as {1, 3}.
    static QVector<int> expanded(ParameterLayout* layout)
    {
        QVector<int> open;
        const QList<ParameterViewGroup*> groups = layout->groups();
        for (int i = 0; i < groups.size(); ++i)
            if (groups[i]->isExpanded())
                open.append(i);
        return open;
    }

    // Sets each group one way or the other, so neither defaults nor an earlier state shine
    // through. An empty list collapses the whole sheet, and indices past the last group are
    // ignored.
    static void setExpanded(ParameterLayout* layout, const QVector<int>& open)
    {
        const QList<ParameterViewGroup*> groups = layout->groups();
        for (int i = 0; i < groups.size(); ++i) {
            if (open.contains(i))
                groups[i]->expandGroup(false);
            else
                groups[i]->contractGroup(false);
        }
    }

    // Looks the plug-in up anew on each call, so after one project is closed and another opened it
    // answers the new project's saver. It is null without a project or when the plug-in is not
    // found.
    ParameterLayoutStateSaver* saver()
    {
        Project* project = Project::current();
        return project ? dynamic_cast<ParameterLayoutStateSaver*>(
                             project->plugin(ParameterLayoutStateSaver::PluginIdType))
                       : nullptr;
    }

    void TearDown() override
    {
        // The sheets are widgets and go first, while what WidgetTest set up for them still stands.
        m_sheets.clear();
        WidgetTest::TearDown();
    }

private:
    std::vector<std::unique_ptr<ParameterLayout>> m_sheets;
};

TEST_F(ParameterLayoutTest, TheSheetIsSetUpAsAVerticalStack)
{
    ParameterLayout* layout = sheet("{sheet}", 2);
    EXPECT_EQ(layout->property("styleClass").toString(), QStringLiteral("parameterSheet"));
    auto* box = qobject_cast<QVBoxLayout*>(layout->layout());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->spacing(), 5);
    EXPECT_EQ(box->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(layout->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(layout->sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);
    // Two groups and the closing stretch.
    EXPECT_EQ(box->count(), 3);
    // Items 0 and 1 are the groups. spacerItem() is non-null only for a spacer, so this tells the
    // stretch from a widget.
    EXPECT_NE(box->itemAt(2)->spacerItem(), nullptr);

    // A group handed over as a plain widget is listed too; other widgets
    // are not.
    layout->addWidget(new ParameterViewGroup(nullptr, QStringLiteral("Late")));
    layout->addWidget(new QLabel(QStringLiteral("note")));
    // Two groups from sheet() and the late one make three; the label adds no fourth.
    EXPECT_EQ(layout->groups().size(), 3);
}

TEST_F(ParameterLayoutTest, ExpandedGroupsAreSavedAsIndicesAndRestoredExactly)
{
    openProject();
    ParameterLayout* first = sheet("{node}", 5);
    setExpanded(first, {1, 3});
    first->saveState();
    ASSERT_NE(saver(), nullptr);
    EXPECT_EQ(saver()->states().value("{node}"), QVector<int>({1, 3}));

    // A new sheet of the same id, with other groups open, comes back as saved.
    ParameterLayout* again = sheet("{node}", 5, {0});
    // Opens exactly the groups that were not saved. Restoring has to close 0, 2 and 4 as well as
    // open 1 and 3; a restore that only opened groups would end with all five open.
    setExpanded(again, {0, 2, 4});
    again->restoreState();
    EXPECT_EQ(expanded(again), QVector<int>({1, 3}));
}

TEST_F(ParameterLayoutTest, ASheetSeenForTheFirstTimeOpensItsDefaults)
{
    openProject();
    struct Case
    {
        int groups;
        QVector<int> defaults;
        QVector<int> opened;
    };
    // Without defaults the first group opens. Marked defaults replace that fallback, so {1} of two
    // groups leaves group 0 closed. A sheet with no groups must cope with having no first group to
    // open.
    const Case cases[] = {
        {3, {}, {0}},
        {4, {1, 2}, {1, 2}},
        {2, {1}, {1}},
        {0, {}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets an id of its own, "{fresh-0}" to "{fresh-3}", so none can meet state
        // stored for another. After the increment n is the one-based case number in the failure
        // message.
        ParameterLayout* layout = sheet("{fresh-" + QByteArray::number(n++) + "}", c.groups, c.defaults);
        layout->restoreState();
        EXPECT_EQ(expanded(layout), c.opened) << "case " << n;
    }
}

TEST_F(ParameterLayoutTest, AllCollapsedStaysCollapsedAndStrayIndicesAreIgnored)
{
    openProject();
    ParameterLayout* closed = sheet("{closed}", 3, {0});
    setExpanded(closed, {});
    closed->saveState();
    // The key has to be there with an empty list. value() answers an empty list for a missing key
    // too, so contains() is what tells "all collapsed" from "never saved".
    EXPECT_TRUE(saver()->states().contains("{closed}"));
    EXPECT_TRUE(saver()->states().value("{closed}").isEmpty());
    ParameterLayout* back = sheet("{closed}", 3, {0});
    // All groups are opened first, so an empty result can only come from the restore closing them.
    // A fall back to the defaults would show {0} instead.
    setExpanded(back, {0, 1, 2});
    back->restoreState();
    EXPECT_EQ(expanded(back), QVector<int>());

    // Saved with seven groups, shown with three: index 7 points nowhere.
    ParameterLayout* wide = sheet("{shrunk}", 8);
    // Eight groups have the indices 0 to 7, so both are valid when saved. The narrow sheet has 0
    // to 2: 1 still fits and 7 is dropped without disturbing it.
    setExpanded(wide, {1, 7});
    wide->saveState();
    ParameterLayout* narrow = sheet("{shrunk}", 3);
    narrow->restoreState();
    EXPECT_EQ(expanded(narrow), QVector<int>({1}));
}

TEST_F(ParameterLayoutTest, WithoutAProjectOrIdNothingIsSavedOrRestored)
{
    // The first half rests on no project being open at the start, so this is asserted and not
    // assumed.
    ASSERT_EQ(Project::current(), nullptr);
    ParameterLayout* layout = sheet("{no-project}", 3);
    setExpanded(layout, {2});
    layout->saveState();
    layout->restoreState();
    // Group 2 stays open and group 0 closed: without a project the first-time defaults are not
    // applied either.
    EXPECT_EQ(expanded(layout), QVector<int>({2}));

    openProject();
    ParameterLayout* nameless = sheet(QByteArray(), 3);
    setExpanded(nameless, {2});
    nameless->saveState();
    // A sheet without an id must not leave an entry under an empty key, which all nameless sheets
    // would share.
    EXPECT_TRUE(saver()->states().isEmpty());
    nameless->restoreState();
    EXPECT_EQ(expanded(nameless), QVector<int>({2}));
}

TEST_F(ParameterLayoutTest, ClearDeletesTheRowsAndKeepsTheId)
{
    openProject();
    ParameterLayout* layout = sheet("{refilled}", 3);
    // A QPointer turns null when its object is deleted, so it shows the deletion itself and not
    // just the removal from the layout.
    QPointer<ParameterViewGroup> old = layout->groups().first();
    auto* nested = new QVBoxLayout();
    QPointer<QLabel> inner = new QLabel(QStringLiteral("inner"));
    nested->addWidget(inner);
    // The label sits in a layout inside the layout, so clear() has to descend to reach it. The
    // cast is needed because QWidget::layout() answers a plain QLayout, which has no addLayout().
    static_cast<QVBoxLayout*>(layout->layout())->addLayout(nested);
    setExpanded(layout, {0});
    layout->saveState();

    layout->clear();
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(inner.isNull());
    EXPECT_TRUE(layout->groups().isEmpty());
    // The closing stretch has to go as well, or the count would be 1.
    EXPECT_EQ(layout->layout()->count(), 0);
    EXPECT_EQ(layout->id(), QByteArray("{refilled}"));

    for (int i = 0; i < 2; ++i)
        layout->addGroup(new ParameterViewGroup(nullptr, QString()));
    setExpanded(layout, {1});
    layout->saveState();
    // The id survived clear(), so the second save replaces {0} with {1} under the same key and
    // adds no second entry.
    EXPECT_EQ(saver()->states().size(), 1);
    EXPECT_EQ(saver()->states().value("{refilled}"), QVector<int>({1}));
}

TEST_F(ParameterLayoutTest, TheStateTravelsWithTheProjectFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("sheets.brv"));
    Project* project = openProject();
    ParameterLayout* a = sheet("{11111111-1111-1111-1111-111111111111}", 4);
    setExpanded(a, {0, 2});
    a->saveState();
    ParameterLayout* b = sheet("{22222222-2222-2222-2222-222222222222}", 2);
    setExpanded(b, {});
    b->saveState();
    // A copy by value, still readable after the project and its saver have been closed.
    const auto before = saver()->states();
    ASSERT_TRUE(project->saveProjectAs(path));
    core().closeProject(false);
    settle();
    // Makes sure that what is read below comes from the file and not from a project still in
    // memory.
    ASSERT_EQ(Project::current(), nullptr);

    Project* back = Project::loadProject(path);
    ASSERT_NE(back, nullptr);
    // saver() asks the current project, so the loaded one has to be opened before its states can
    // be read.
    core().openProject(back);
    ASSERT_NE(saver(), nullptr);
    EXPECT_EQ(saver()->states(), before);
    // Both sheets are kept, the wholly collapsed one included.
    EXPECT_EQ(saver()->states().size(), 2);

    // Group 3 is a default here, so a state lost on the way would show as {3} and not as {0, 2}.
    ParameterLayout* reopened = sheet("{11111111-1111-1111-1111-111111111111}", 4, {3});
    reopened->restoreState();
    EXPECT_EQ(expanded(reopened), QVector<int>({0, 2}));
}

// The body as the project file holds it, written field by field.
QByteArray body(const QList<QPair<QByteArray, QVector<qint32>>>& entries, quint32 count)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The count is passed apart from the entries, so a test can claim more entries than follow.
    out << count;
    for (const auto& entry : entries) {
        // QDataStream writes a QByteArray as a 32-bit length and then its bytes, so the key "{a}"
        // takes 4 + 3 = 7 bytes.
        out << entry.first << quint32(entry.second.size());
        for (qint32 index : entry.second)
            out << index;
    }
    return bytes;
}

TEST_F(ParameterLayoutTest, TheBodyIsACountThenKeysWithTheirIndices)
{
    ParameterLayoutStateSaver saver;
    EXPECT_EQ(saver.id(), QByteArray("krel.plugin.node.param_layout_state_saver"));
    ParameterLayout* layout = sheet("{only}", 3);
    setExpanded(layout, {0, 2});
    saver.saveState("{only}", layout);

    QByteArray written;
    {
        QDataStream out(&written, QIODevice::WriteOnly);
        saver.writeToStream(out);
    }
    // The expected body is 26 bytes: 4 for the entry count, 4 + 6 for the key, 4 for the index
    // count and 4 for each of the two indices.
    EXPECT_EQ(written, body({{"{only}", {0, 2}}}, 1));

    ParameterLayoutStateSaver read;
    QDataStream in(written);
    read.readFromStream(in, QVersionNumber(1));
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(read.states(), saver.states());
    // The reader has to use up the body exactly; bytes left behind would put whatever follows it
    // in a stream out of step.
    EXPECT_TRUE(in.atEnd());
}

TEST_F(ParameterLayoutTest, ADamagedBodyLeavesTheSaverEmpty)
{
    const QByteArray whole = body({{"{a}", {1, 3}}, {"{b}", {}}}, 2);
    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    // The whole body has 34 bytes: the count 4, the first entry 19, the second 11. Cutting 5
    // leaves 29, two bytes into the second key, which starts at 27. Keeping 19 ends after the
    // first of the two indices. The empty body fails at the count itself.
    const Case cases[] = {
        {"cut in the second key", whole.left(whole.size() - 5)},
        {"cut in the indices", whole.left(4 + 4 + 3 + 4 + 4)},
        {"count beyond the entries", body({{"{a}", {1}}}, 0xFFFFFFF0u)},
        {"index count beyond the data", [] {
             QByteArray bytes;
             QDataStream out(&bytes, QIODevice::WriteOnly);
             // Claims 2147483647 indices and supplies one. Room reserved on the strength of that
             // number would come to about 8 GiB, so the reader must not depend on it.
             out << quint32(1) << QByteArray("{a}") << quint32(0x7FFFFFFF) << qint32(1);
             return bytes;
         }()},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        ParameterLayoutStateSaver saver;
        ParameterLayout* layout = sheet("{old}", 2);
        // The saver starts with an entry, so an empty map afterwards shows that a failed read
        // drops the old state as well as entries already read.
        saver.saveState("{old}", layout);
        QDataStream in(c.bytes);
        saver.readFromStream(in, QVersionNumber(1));
        EXPECT_NE(in.status(), QDataStream::Ok) << c.what;
        EXPECT_TRUE(saver.states().isEmpty()) << c.what;
    }
}

TEST_F(ParameterLayoutTest, TheSaverTravelsInsideAPluginRecord)
{
    ParameterLayoutStateSaver saver;
    ParameterLayout* layout = sheet("{record}", 4);
    setExpanded(layout, {3});
    saver.saveState("{record}", layout);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Written through the base pointer and read back as one, so the dynamic_cast below shows
        // that the record brings back the concrete type.
        out << static_cast<ProjectPlugin*>(&saver);
    }
    QDataStream in(bytes);
    ProjectPlugin* read = nullptr;
    in >> read;
    // Takes ownership before the assertion, which returns from the test when it fails.
    std::unique_ptr<ProjectPlugin> owned(read);
    auto* back = dynamic_cast<ParameterLayoutStateSaver*>(read);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->states(), saver.states());
}

} // namespace parameter_layout_test
} // namespace krel::test
