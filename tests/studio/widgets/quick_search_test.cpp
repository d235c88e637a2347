// The quick search overlay tried as a person does: the recent kinds it
// opens with, typing, moving through the rows and choosing one.

#include "studio/widgets/widget_fixture.h"
#include "studio/core/core.h"
#include "studio/document/graph_session_manager.h"

#include "studio/document/selection_manager.h"
#include "studio/graph/graph.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/quick_search.h"

#include <QLabel>
#include <QScreen>
#include <QSettings>

namespace krel::test {

namespace quick_search_test {

// The number is not padded, so kind 3 has the id "krel.test.quick.kind3" while its title is "Qzk
// 03". Tests type titles and compare ids, so the two forms must not be mixed up.
QByteArray kindId(int i)
{
    return QByteArray("krel.test.quick.kind") + QByteArray::number(i);
}

class QuickSearchTest : public WidgetTest
{
protected:
    // The two-digit titles make the match counts predictable: "Qzk 11" fits one title, and "qzk 0"
    // fits exactly the ten from "Qzk 00" to "Qzk 09". Without the padding, "Qzk 1" would also be
    // the start of "Qzk 10" and "Qzk 11".
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Twelve kinds named "Qzk 00" ... "Qzk 11", plus two to search case.
        for (int i = 0; i < 12; ++i)
            registerKind(kindId(i), QStringLiteral("Qzk %1").arg(i, 2, 10, QLatin1Char('0')));
        // Both extra titles contain "xy" in some mix of case and neither contains "qzk", so they
        // stay out of the results of the numbered searches. The one that sorts last is registered
        // first, which lets a test tell name order from registration order.
        registerKind("krel.test.quick.upper", QStringLiteral("Big XYloPhone"));
        registerKind("krel.test.quick.lower", QStringLiteral("axy axy"));
        // QSettings outlives a single test, so a list left by an earlier run would open the
        // overlay with rows. The key is removed rather than set to an empty list, because one test
        // checks that it does not exist at all.
        QSettings().remove(QStringLiteral("app/recentnodes"));
    }

    void TearDown() override
    {
        // A failed check may leave an overlay open; it gives its hold back.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QuickSearch*>(top))
                delete top;
        QSettings().remove(QStringLiteral("app/recentnodes"));
        WidgetTest::TearDown();
    }

    // The lambda captures the id by value, as it is called long after this function has returned.
    // Each kind makes a plain Graph carrying that id as its type, which is how a test later finds
    // the node that was added.
    static void registerKind(const QByteArray& id, const QString& title)
    {
        NodeInformation info([id] { return new Graph(id, Node::GraphAttribute); });
        info.id = id;
        info.title = title;
        PluginFactory::installed()->registerPluginNode(info);
    }

    // The list is stored as a QVariant holding exactly QList<QByteArray>, and storedRecent() asks
    // for that same type. Call this before open(), since the rows shown at the start come from the
    // stored list.
    static void storeRecent(const QList<QByteArray>& ids)
    {
        QSettings store;
        store.setValue(QStringLiteral("app/recentnodes"), QVariant::fromValue(ids));
    }
    // A missing key and a stored empty list both come back as an empty list here. A test that must
    // tell them apart asks QSettings::contains() instead.
    static QList<QByteArray> storedRecent()
    {
        return QSettings().value(QStringLiteral("app/recentnodes")).value<QList<QByteArray>>();
    }

    // Opens the overlay as the program does and waits until it shows.
    QPointer<QuickSearch> open()
    {
        // The overlay deletes itself when it closes, so callers get a QPointer and read isNull()
        // as "it has closed". The exposure check is an EXPECT because an ASSERT cannot be used in
        // a function that returns a value.
        auto* search = new QuickSearch;
        search->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(search));
        return search;
    }

    static QStringList rowIds(QuickSearch* search)
    {
        QStringList ids;
        for (QuickSearchResult* row : search->results())
            ids << QString::fromLatin1(row->id());
        return ids;
    }

    static void type(QuickSearch* search, const QString& text)
    {
        // The letters arrive one key at a time and are added to what the field already holds.
        // Typing "x" and then "Y" in two calls therefore searches first for "x" and then for "xY".
        QTest::keyClicks(search->searchField(), text);
    }

    static void key(QuickSearch* search, Qt::Key k)
    {
        // Keys reach the focused field first, as a person's do.
        QTest::keyClick(search->searchField(), k);
    }
};

TEST_F(QuickSearchTest, WithNoStoredListItOpensEmptyAndReturnCloses)
{
    QPointer<QuickSearch> search = open();
    EXPECT_TRUE(search->results().isEmpty());
    EXPECT_EQ(search->activeResult(), nullptr);
    EXPECT_TRUE(core().keyboardOverride());
    EXPECT_EQ(search->searchField()->placeholderText(), QStringLiteral("Enter Search Terms"));
    key(search, Qt::Key_Return);
    // Closing a widget with WA_DeleteOnClose only schedules its deletion, so the pointer turns
    // null once events have been handled. The tests that check for a closed overlay settle first
    // for this reason.
    settle();
    EXPECT_TRUE(search.isNull());
    EXPECT_FALSE(core().keyboardOverride());
    EXPECT_FALSE(QSettings().contains(QStringLiteral("app/recentnodes")));
}

TEST_F(QuickSearchTest, EscapeClosesWithoutAChoice)
{
    storeRecent({kindId(1)});
    QPointer<QuickSearch> search = open();
    key(search, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(search.isNull());
    EXPECT_EQ(storedRecent(), QList<QByteArray>{kindId(1)});
}

TEST_F(QuickSearchTest, TheOverlayCoversTheScreenUnderTheCursor)
{
    QPointer<QuickSearch> search = open();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(search->sizeHint(), screen->geometry().size());
    EXPECT_EQ(search->geometry(), screen->geometry());
    EXPECT_TRUE(search->isWindow());
    EXPECT_TRUE(search->testAttribute(Qt::WA_DeleteOnClose));
}

TEST_F(QuickSearchTest, WithNoScreenUnderTheCursorThePrimaryScreenTakesIt)
{
    QCursor::setPos(QPoint(-20000, -20000));
    // This guards the precondition: if the platform kept the pointer on some screen, the test
    // would stop here instead of passing without having tried the fallback.
    ASSERT_EQ(QGuiApplication::screenAt(QCursor::pos()), nullptr);
    QPointer<QuickSearch> search = open();
    EXPECT_EQ(search->sizeHint(), QGuiApplication::primaryScreen()->geometry().size());
    EXPECT_EQ(search->pos(), QGuiApplication::primaryScreen()->geometry().topLeft());
    search->close();
    settle();
}

TEST_F(QuickSearchTest, StoredKindsShowFirstOneActiveAndUnregisteredOnesStayStored)
{
    storeRecent({kindId(3), "krel.test.quick.gone", kindId(1)});
    QPointer<QuickSearch> search = open();
    // Three ids are stored but only two have a registered kind, so two rows show, in stored order.
    // The unknown id is still counted in recentNodes() below and must survive the next save.
    EXPECT_EQ(rowIds(search), (QStringList{QString::fromLatin1(kindId(3)), QString::fromLatin1(kindId(1))}));
    EXPECT_EQ(search->activeResult(), search->results().first());
    EXPECT_TRUE(search->results().first()->isActive());
    // With nothing typed the search term is empty, which gives an empty highlight in front of the
    // name rather than no highlight.
    EXPECT_EQ(search->results().first()->labelText(), QStringLiteral("<font color='red'></font>Qzk 03"));
    EXPECT_EQ(search->recentNodes().size(), 3);

    // A choice adds a node to the active graph, so a graph has to be open before Return is
    // pressed.
    openGraph({});
    key(search, Qt::Key_Down);
    key(search, Qt::Key_Return);
    settle();
    EXPECT_TRUE(search.isNull());
    // Row 0 (kind 3) is active at first, and one Down makes row 1 (kind 1) active. Choosing it
    // moves it to the front, and the other two keep their order: 3, gone, 1 becomes 1, 3, gone.
    EXPECT_EQ(storedRecent(), (QList<QByteArray>{kindId(1), kindId(3), "krel.test.quick.gone"}));
}

TEST_F(QuickSearchTest, AnEleventhChoiceGoesFirstAndDropsTheLast)
{
    QList<QByteArray> ten;
    for (int i = 0; i < 10; ++i)
        ten << kindId(i);
    storeRecent(ten);
    openGraph({});
    QPointer<QuickSearch> search = open();
    EXPECT_EQ(search->results().size(), 10);
    type(search, QStringLiteral("Qzk 11"));
    ASSERT_EQ(rowIds(search), QStringList{QString::fromLatin1(kindId(11))});
    key(search, Qt::Key_Return);
    settle();
    // The stored list holds at most ten ids. Kinds 0 to 9 are stored and 11 is chosen, so the
    // result is 11, 0, 1 and so on up to 8, and kind 9 drops off the end.
    QList<QByteArray> expected = ten;
    expected.prepend(kindId(11));
    expected.removeLast();
    EXPECT_EQ(storedRecent(), expected);
}

TEST_F(QuickSearchTest, AStoredKindChosenAgainMovesToTheFrontWithoutADuplicate)
{
    storeRecent({kindId(0), kindId(1), kindId(2)});
    openGraph({});
    QPointer<QuickSearch> search = open();
    key(search, Qt::Key_Down);
    key(search, Qt::Key_Down);
    EXPECT_EQ(search->activeResult(), search->results()[2]);
    key(search, Qt::Key_Return);
    settle();
    // The chosen id is taken out of its old place before it goes in front: 0, 1, 2 becomes 2, 0,
    // 1, still three entries long.
    EXPECT_EQ(storedRecent(), (QList<QByteArray>{kindId(2), kindId(0), kindId(1)}));
}

TEST_F(QuickSearchTest, OneLetterShowsNothingTwoMatchIgnoringCaseInNameOrder)
{
    storeRecent({kindId(0)});
    QPointer<QuickSearch> search = open();
    ASSERT_EQ(search->results().size(), 1);
    // A single letter clears even the recent row that was showing. The recent kinds belong to the
    // empty field, and matches need at least two letters.
    type(search, QStringLiteral("x"));
    EXPECT_TRUE(search->results().isEmpty());
    EXPECT_EQ(search->activeResult(), nullptr);
    type(search, QStringLiteral("Y"));
    // "axy axy" comes before "Big XYloPhone" because the order ignores case. A plain comparison of
    // character codes would put the capital B first, as would the order of registration.
    ASSERT_EQ(rowIds(search), (QStringList{"krel.test.quick.lower", "krel.test.quick.upper"}));
    // The term typed was "xY", yet each label keeps the letters of its own name. Only the first
    // "xy" of "axy axy" is marked.
    EXPECT_EQ(search->results()[0]->labelText(), QStringLiteral("a<font color='red'>xy</font> axy"));
    EXPECT_EQ(search->results()[1]->labelText(), QStringLiteral("Big <font color='red'>XY</font>loPhone"));
    EXPECT_EQ(search->activeResult(), search->results()[0]);
    // Only rows and one stretch are left in the list: the old rows went.
    EXPECT_EQ(search->findChildren<QuickSearchResult*>().size(), 2);
}

TEST_F(QuickSearchTest, UpAndDownStopAtTheEnds)
{
    QPointer<QuickSearch> search = open();
    type(search, QStringLiteral("qzk 0"));
    ASSERT_EQ(search->results().size(), 10);
    key(search, Qt::Key_Up);
    EXPECT_EQ(search->activeResult(), search->results().first());
    // Nine steps reach the last of ten rows, so the remaining presses push against the end. The
    // final Up must then land on row 8, which shows that the surplus presses were neither counted
    // nor wrapped round to the top.
    for (int i = 0; i < 12; ++i)
        key(search, Qt::Key_Down);
    EXPECT_EQ(search->activeResult(), search->results().last());
    EXPECT_FALSE(search->results().first()->isActive());
    key(search, Qt::Key_Down);
    EXPECT_EQ(search->activeResult(), search->results().last());
    key(search, Qt::Key_Up);
    EXPECT_EQ(search->activeResult(), search->results()[8]);
}

TEST_F(QuickSearchTest, ReturnAddsOneSelectedNodeAsOneUndoStepAndClosesTheOverride)
{
    openGraph({});
    Graph* graph = core::sessions()->activeSession()->graph();
    // Both counts are taken before the overlay opens, so that whatever openGraph() itself did is
    // not counted as part of the choice.
    const int before = undoSize();
    const int members = graph->nodeCount();
    QPointer<QuickSearch> search = open();
    EXPECT_TRUE(core().keyboardOverride());
    type(search, QStringLiteral("Qzk 05"));
    key(search, Qt::Key_Return);
    settle();
    EXPECT_TRUE(search.isNull());
    EXPECT_FALSE(core().keyboardOverride());
    ASSERT_EQ(graph->nodeCount(), members + 1);
    Node* added = nullptr;
    for (Node* node : graph->nodes())
        if (node->nodeType() == kindId(5))
            added = node;
    ASSERT_NE(added, nullptr);
    // Adding the node and selecting it must share one undo step, so a single undo takes back the
    // whole choice.
    EXPECT_EQ(undoSize(), before + 1);
    EXPECT_EQ(core::selection()->currentNodeSelection(), QList<Node*>{added});
}

TEST_F(QuickSearchTest, TheOverrideStaysOnWhateverTheFocusDoes)
{
    QPointer<QuickSearch> search = open();
    // A field elsewhere gives the override back when the focus leaves it.
    auto* other = show(new QLineEdit);
    // Switching the override off by hand and then moving the focus away imitates the other field's
    // behaviour. The overlay is still open, so the override has to read as on again once the
    // events are handled, and goes off only when the overlay closes.
    core::setKeyboardOverride(false);
    other->activateWindow();
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(core().keyboardOverride());
    search->close();
    settle();
    EXPECT_FALSE(core().keyboardOverride());
}

TEST_F(QuickSearchTest, ClicksOnTheVeilOrARowChooseNothing)
{
    storeRecent({kindId(0), kindId(1)});
    QPointer<QuickSearch> search = open();
    QuickSearchResult* second = search->results()[1];
    QTest::mouseClick(second, Qt::LeftButton);
    QTest::mouseClick(search, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    settle();
    ASSERT_FALSE(search.isNull());
    EXPECT_EQ(search->activeResult(), search->results()[0]);
    // The Enter event is sent directly, so the hover does not depend on where the real pointer is.
    // Hovered and active are separate states: the pointer may mark a row, but the active row,
    // which Return chooses, stays the first.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(second, &enter);
    EXPECT_TRUE(second->isHovered());
    EXPECT_FALSE(second->isActive());
    search->close();
    settle();
}

TEST(QuickSearchResultText, TheFirstOccurrenceIsHighlightedInTheNamesOwnLetters)
{
    struct Case {
        const char* name;
        const char* term;
        const char* shown;
    };
    // The four cases are a term that is not found, which leaves the name bare; an empty term,
    // found at position 0 with length 0; a match inside the name; and a name with two matches, of
    // which only the first is marked.
    const Case cases[] = {
        {"Blur", "zz", "Blur"},
        {"Blur", "", "<font color='red'></font>Blur"},
        {"Box Blur", "bl", "Box <font color='red'>Bl</font>ur"},
        {"abab", "AB", "<font color='red'>ab</font>ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuickSearchResult::highlighted(QString::fromLatin1(c.name), QString::fromLatin1(c.term)),
                  QString::fromLatin1(c.shown))
            << c.name << " / " << c.term;
}

TEST(QuickSearchResultRow, ACommandRowSaysCommandAndKeepsItsId)
{
    QuickSearchResult row(QStringLiteral("Save"), QStringLiteral("sa"), "krel.test.command",
                          QuickSearchResult::CommandResult);
    EXPECT_EQ(row.resultType(), QuickSearchResult::CommandResult);
    EXPECT_EQ(row.id(), QByteArray("krel.test.command"));
    EXPECT_EQ(row.sizeHint(), QSize(100, 36));
    // The word may be in any of the row's child labels, so the check does not depend on how the
    // row is laid out.
    bool saysCommand = false;
    for (QLabel* label : row.findChildren<QLabel*>())
        saysCommand = saysCommand || label->text() == QStringLiteral("Command");
    EXPECT_TRUE(saysCommand);
}

} // namespace quick_search_test

} // namespace krel::test
