// The editor state saver: which groups of an object's sheet were expanded,
// kept per unique id, restored by position, and carried through the
// project file unchanged. A damaged body leaves an empty table.

#include "studio/widgets/widget_fixture.h"

#include "plugins/standard/panels/editor_state_saver.h"
#include "plugins/standard/plugin/krel_plugins.h"
#include "plugins/standard/plugin/registration_table.h"

#include "studio/document/project.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace krel::test {
using namespace krel::standard;
namespace editor_state_saver_test {

// Fixed ids let the tests build expected bytes by hand and tell one entry from the other.
const QUuid kFirst(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
const QUuid kSecond(QStringLiteral("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}"));

class EditorStates : public WidgetTest
{
protected:
    // The sheets go before the base fixture tears down; left to the member's destructor they would
    // outlive WidgetTest::TearDown().
    void TearDown() override
    {
        m_sheets.clear();
        WidgetTest::TearDown();
    }
    // A sheet of `count` groups, those in `open` expanded and those in
    // `defaults` expanded by default.
    ParameterLayout* sheet(int count, const QVector<int>& open, const QVector<int>& defaults = {})
    {
        auto* layout = new ParameterLayout(QByteArrayLiteral("sheet"));
        for (int i = 0; i < count; ++i) {
            auto* group = new ParameterViewGroup(nullptr, QStringLiteral("Group %1").arg(i));
            // The default flag is set apart from the actual state, so a group can be expanded by
            // default and still start closed, as group 0 does in sheet(3, {2}, {0}).
            group->setIsDefaultExpanded(defaults.contains(i));
            layout->addGroup(group);
            // Both branches act, so a group's starting state comes from `open` alone and not from
            // its default.
            if (open.contains(i))
                group->expandGroup(false);
            else
                group->contractGroup(false);
        }
        layout->endLayout();
        // The fixture takes ownership here; the returned pointer is borrowed and stays valid until
        // TearDown().
        m_sheets.emplace_back(layout);
        return layout;
    }
    // Walks the groups in order, so the ordinals come out ascending and can be compared directly
    // with a literal such as {0, 2}.
    static QVector<int> expanded(ParameterLayout* layout)
    {
        QVector<int> open;
        const QList<ParameterViewGroup*> groups = layout->groups();
        for (int i = 0; i < groups.size(); ++i)
            if (groups[i]->isExpanded())
                open.append(i);
        return open;
    }
    // Gives the saver's bare body, without the record that the project file wraps around it. The
    // stream keeps Qt's default version, as do the streams that build the expected bytes.
    static QByteArray written(EditorStateSaver& saver)
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        saver.writeToStream(out);
        return bytes;
    }

private:
    std::vector<std::unique_ptr<ParameterLayout>> m_sheets;
};

TEST_F(EditorStates, ExpandedGroupsAreStoredByOrdinalAndRestoredByPosition)
{
    EditorStateSaver saver;
    EXPECT_EQ(saver.id(), QByteArray("krel.plugin.node.state_saver"));
    ParameterLayout* three = sheet(3, {0, 2});
    saver.saveState(kFirst, three);
    EXPECT_EQ(saver.states().value(kFirst), QVector<int>({0, 2}));

    // Groups 1 and 3 start open, the opposite of what was saved, so the restore has to close
    // groups as well as open them. Group 3 had no counterpart in the saved sheet and must end
    // closed too.
    ParameterLayout* four = sheet(4, {1, 3});
    saver.restoreState(kFirst, four);
    EXPECT_EQ(expanded(four), QVector<int>({0, 2}));

    // A second save for the id replaces the first.
    saver.saveState(kFirst, sheet(2, {}));
    // The size matters here: value() returns an empty vector for a missing id as well, so only the
    // count shows that a sheet with nothing open still keeps its entry.
    EXPECT_EQ(saver.states().size(), 1);
    EXPECT_EQ(saver.states().value(kFirst), QVector<int>());

    // An id never saved opens the groups expanded by default and closes none.
    ParameterLayout* fresh = sheet(3, {2}, {0});
    // Group 0 is closed but expanded by default, and group 2 is open but not by default; the
    // result {0, 2} shows both halves of the rule.
    saver.restoreState(kSecond, fresh);
    EXPECT_EQ(expanded(fresh), QVector<int>({0, 2}));
}

TEST_F(EditorStates, TheBodyIsACountThenIdsWithTheirOrdinals)
{
    EditorStateSaver empty;
    EXPECT_EQ(written(empty), QByteArray(4, '\0'));

    EditorStateSaver saver;
    saver.saveState(kFirst, sheet(3, {0, 2}));
    const QByteArray bytes = written(saver);
    QByteArray expected;
    {
        QDataStream out(&expected, QIODevice::WriteOnly);
        // One entry with two ordinals takes 4 + 16 + 4 + 4 + 4 = 32 bytes.
        out << quint32(1) << kFirst << quint32(2) << qint32(0) << qint32(2);
    }
    EXPECT_EQ(bytes, expected);
    // The entry count fills bytes 0 to 3, so the first id starts at offset 4.
    EXPECT_EQ(bytes.mid(4, 16), kFirst.toRfc4122()) << "the id in RFC 4122 byte order";

    EditorStateSaver read;
    QDataStream in(bytes);
    read.readFromStream(in, QVersionNumber(1));
    EXPECT_EQ(in.status(), QDataStream::Ok);
    // The reader must consume exactly its own body, since other data may follow it in a stream.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(read.states(), saver.states());

    // Many entries read back are written back byte for byte.
    EditorStateSaver many;
    // Random ids with ordinals cycling through 0, 1 and 2. The byte comparison below also covers
    // the order of the entries, which a comparison of tables need not.
    for (int i = 0; i < 40; ++i)
        many.saveState(QUuid::createUuid(), sheet(3, {i % 3}));
    const QByteArray manyBytes = written(many);
    EditorStateSaver again;
    QDataStream manyIn(manyBytes);
    again.readFromStream(manyIn, QVersionNumber(1));
    EXPECT_EQ(written(again), manyBytes);
}

TEST_F(EditorStates, ADamagedBodyLeavesAnEmptyTable)
{
    EditorStateSaver good;
    good.saveState(kFirst, sheet(3, {0, 2}));
    good.saveState(kSecond, sheet(2, {1}));
    // The intact body is 56 bytes: 4 for the count, 28 for the entry with two ordinals and 24 for
    // the entry with one.
    const QByteArray whole = written(good);
    // Puts a chosen count in front of the given bytes; a caller reusing a whole body first drops
    // its own count with mid(4).
    auto withCount = [](quint32 count, const QByteArray& rest) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << count;
        return bytes + rest;
    };
    QByteArray hugeGroups = withCount(1, kFirst.toRfc4122());
    {
        // Append keeps the 20 bytes already there, the count and the id. The group count then
        // promises 0x40000000 ordinals of 4 bytes each, 4 GiB in all, while a single one follows.
        QDataStream out(&hugeGroups, QIODevice::Append);
        out << quint32(0x40000000) << qint32(1);
    }
    const QList<QByteArray> bodies = {
        whole.left(whole.size() - 3),               // cut inside the last ordinal
        whole.left(10),                             // cut inside the first id
        withCount(0xFFFFFFFFu, whole.mid(4)),       // count far beyond the data
        hugeGroups,                                 // group count far beyond the data
        QByteArray(2, '\0'),                        // not even a count
    };
    for (const QByteArray& body : bodies) {
        EditorStateSaver saver;
        // The saver starts with an entry, so an empty table afterwards proves that the failed read
        // cleared it.
        saver.saveState(kFirst, sheet(1, {0}));
        QDataStream in(body);
        saver.readFromStream(in, QVersionNumber(1));
        EXPECT_TRUE(saver.states().isEmpty()) << body.toHex().constData();
        // The stream has to report the failure too, because an empty table alone looks the same as
        // a valid body with no entries.
        EXPECT_NE(in.status(), QDataStream::Ok);
    }
}

TEST_F(EditorStates, AProjectHoldingTheTableSavesItAgainUnchanged)
{
    registerStandardRows(*std::make_unique<KrelPlugins>());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString firstPath = folder.filePath(QStringLiteral("first.brv"));
    const QString secondPath = folder.filePath(QStringLiteral("second.brv"));
    core().openProject(new Project(false));
    auto* saver = dynamic_cast<EditorStateSaver*>(Project::current()->plugin(EditorStateSaver::PluginIdType));
    ASSERT_NE(saver, nullptr);
    saver->saveState(kFirst, sheet(3, {0, 2}));
    // An entry with no open groups must also survive the trip through the file.
    saver->saveState(kSecond, sheet(2, {}));
    // Taken while the first project is open; the saver is not used again once that project closes.
    const QByteArray body = written(*saver);
    ASSERT_TRUE(Project::current()->saveProjectAs(firstPath));
    core().closeProject(false);
    settle();

    Project* back = Project::loadProject(firstPath);
    ASSERT_NE(back, nullptr);
    core().openProject(back);
    auto* kept = dynamic_cast<EditorStateSaver*>(back->plugin(EditorStateSaver::PluginIdType));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(written(*kept), body);
    ASSERT_TRUE(back->saveProjectAs(secondPath));

    // The file names itself, so the two files differ; the record does not.
    QByteArray record;
    {
        QDataStream out(&record, QIODevice::WriteOnly);
        // The cast picks the stream operator for ProjectPlugin pointers, which writes the plugin's
        // record rather than the bare body.
        out << static_cast<ProjectPlugin*>(kept);
    }
    // The first file was written from the original saver and the second from the reloaded one, so
    // finding the same record in both shows that loading changed nothing.
    for (const QString& path : {firstPath, secondPath}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains(record)) << qPrintable(path);
    }
}

} // namespace editor_state_saver_test
} // namespace krel::test
