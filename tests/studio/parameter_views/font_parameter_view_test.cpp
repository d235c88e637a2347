// The font view on a real node's text parameter: what the toggles and
// boxes show for a stored description and what each edit stores. The
// DejaVu families are checked for relations, not for their style lists.

#include "studio/parameter_views/font_parameter_view.h"
#include "view_node.h"
#include "support/log_capture.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPushButton>

namespace krel::test {
namespace font_parameter_view_test {

// Fixture for the tests below. A description is stored on the node, the evaluation carries it to
// the cache, and the view shows what the cache holds; an edit in the view is then read back from
// the node with storedFont. Node and cache are two copies that agree only after a pass, so a test
// that edits twice in a row has to wait in between.
class FontViewTest : public ViewTest
{
protected:
    // Stores the font and waits for the cache before the view is constructed, so its first display
    // already has the value. The write counter is reset after that store, which lets a test expect
    // 0 writes from showing alone. Calling it again makes a second view on the same parameter.
    FontParameterView* fontView(const QFont& font, int flags = 0)
    {
        storeThroughCache(font.toString());
        node->writes = 0;
        return show(new FontParameterView(cache, node->kind<StringParameter>(FontId), flags), QSize(400, 70));
    }
    // The view reads the cache, which holds the value of its last
    // evaluation.
    void storeThroughCache(const QString& description)
    {
        node->setParameterValue(FontId, description);
        settleEvaluation();
        EXPECT_TRUE(spinUntil([&] { return cache->parameterValue(FontId).toString() == description; }));
    }
    // Reads the node, not the cache, so an edit can be checked without waiting for a pass. A
    // description that Qt cannot parse fails the test but still returns a default QFont, since a
    // function with a return value cannot use ASSERT.
    QFont storedFont()
    {
        QFont font;
        EXPECT_TRUE(font.fromString(stored(FontId).toString())) << stored(FontId).toString().toStdString();
        return font;
    }
    static QFont boldSans()
    {
        QFont font(QStringLiteral("DejaVu Sans"), 14);
        font.setWeight(QFont::Bold);
        return font;
    }
};

TEST_F(FontViewTest, ABoldUprightFontChecksBoldOnly)
{
    openNode();
    // Qt replaces a missing family without an error, so the comparisons below would otherwise run
    // against some other font.
    ASSERT_TRUE(QFontDatabase().families().contains(QStringLiteral("DejaVu Sans")));
    FontParameterView* view = fontView(boldSans());
    EXPECT_TRUE(view->boldButton()->isChecked());
    EXPECT_FALSE(view->italicButton()->isChecked());
    EXPECT_EQ(view->boldButton()->text(), QStringLiteral("B"));
    EXPECT_EQ(view->italicButton()->property("styleClass").toString(), QStringLiteral("checkAccent"));
    const QStringList styles = QFontDatabase().styles(QStringLiteral("DejaVu Sans"));
    // The count is asserted first so that the loop covers both lists completely; together they
    // require the database's styles in the database's order.
    ASSERT_EQ(view->styleBox()->count(), styles.size());
    for (int i = 0; i < styles.size(); ++i)
        EXPECT_EQ(view->styleBox()->itemText(i), styles[i]);
    EXPECT_EQ(node->writes, 0) << "showing never writes";
}

TEST_F(FontViewTest, ToggleItalicThenBoldEachChangeOneProperty)
{
    openNode();
    FontParameterView* view = fontView(boldSans());
    // Storing the starting value may already have left undo steps, so the tests count from here
    // instead of from zero.
    const int before = undoSize();
    click(view->italicButton());
    QFont font = storedFont();
    EXPECT_EQ(font.weight(), int(QFont::Bold));
    EXPECT_EQ(font.style(), QFont::StyleItalic);
    EXPECT_EQ(undoSize(), before + 1);
    EXPECT_TRUE(spinUntil([&] { return view->italicButton()->isChecked(); }));
    settleEvaluation();
    // The second toggle starts from the value the view reads from the cache. Clicking before the
    // cache holds the italic font could build the next description from the upright one and lose
    // the first edit.
    EXPECT_TRUE(spinUntil([&] { return cache->parameterValue(FontId) == stored(FontId); }));

    click(view->boldButton());
    font = storedFont();
    // Switching bold off goes to Normal, while the italic of the first click and the 14 points
    // survive.
    EXPECT_EQ(font.weight(), int(QFont::Normal));
    EXPECT_EQ(font.style(), QFont::StyleItalic);
    EXPECT_EQ(font.pointSize(), 14);
    EXPECT_EQ(undoSize(), before + 2);
}

TEST_F(FontViewTest, AnotherFamilyKeepsSizeWeightAndStyle)
{
    openNode();
    QFont start = boldSans();
    start.setStyle(QFont::StyleItalic);
    FontParameterView* view = fontView(start);
    // The font passed here is a plain one with default size and weight. Only its family may reach
    // the node; the 14 points, bold and italic must come from the stored description.
    view->familyBox()->setCurrentFont(QFont(QStringLiteral("DejaVu Serif")));
    const QFont font = storedFont();
    EXPECT_EQ(font.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(font.pointSize(), 14);
    EXPECT_EQ(font.weight(), int(QFont::Bold));
    EXPECT_EQ(font.style(), QFont::StyleItalic);
    // The style list follows the stored family.
    EXPECT_TRUE(spinUntil([&] {
        return view->styleBox()->count() == QFontDatabase().styles(QStringLiteral("DejaVu Serif")).size();
    }));
}

TEST_F(FontViewTest, ABoldObliqueStyleStoresWhatTheDatabaseGives)
{
    openNode();
    FontParameterView* view = fontView(QFont(QStringLiteral("DejaVu Sans"), 12));
    QFontDatabase database;
    // The name is looked up because installations differ in their styles. The weight test leaves
    // out a plain oblique, and if several names match, the last one is used.
    QString chosen;
    for (const QString& style : database.styles(QStringLiteral("DejaVu Sans")))
        if (database.weight(QStringLiteral("DejaVu Sans"), style) > QFont::Medium && style.contains(QStringLiteral("Oblique")))
            chosen = style;
    if (chosen.isEmpty())
        GTEST_SKIP() << "fonts-dejavu-extra gives the oblique styles";
    const int at = view->styleBox()->findText(chosen);
    ASSERT_GE(at, 0);
    view->styleBox()->setCurrentIndex(at);
    const QFont font = storedFont();
    EXPECT_EQ(font.weight(), database.weight(QStringLiteral("DejaVu Sans"), chosen));
    // Compares two yes-or-no answers, so it holds whether or not the database counts this oblique
    // style as italic.
    EXPECT_EQ(font.style() == QFont::StyleItalic, database.italic(QStringLiteral("DejaVu Sans"), chosen));
    // The style name is stored along with weight and slant, which lets the box select the same
    // entry again when the value comes back.
    EXPECT_EQ(font.styleName(), chosen);
    EXPECT_EQ(font.pointSize(), 12);
    EXPECT_TRUE(spinUntil([&] { return view->boldButton()->isChecked(); }));
    EXPECT_EQ(view->styleBox()->currentText(), chosen);
}

TEST_F(FontViewTest, TheToolBarPutsAllFourInOneRow)
{
    openNode();
    FontParameterView* bar = fontView(boldSans(), 2);
    FontParameterView* sheet = fontView(boldSans(), 0);
    settle();
    // Compares vertical centres, so widgets of different heights still count as one row. Geometry
    // is relative to the parent widget, so the comparison means something only while all four
    // share one parent.
    const auto sameRow = [](FontParameterView* v) {
        const int y = v->familyBox()->geometry().center().y();
        return v->styleBox()->geometry().center().y() == y && v->boldButton()->geometry().center().y() == y &&
               v->italicButton()->geometry().center().y() == y;
    };
    EXPECT_TRUE(sameRow(bar));
    EXPECT_FALSE(sameRow(sheet));
    // With flags 0 the family box has a row of its own, and the style box and the bold button
    // share the row beneath it.
    EXPECT_LT(sheet->familyBox()->geometry().bottom(), sheet->styleBox()->geometry().top());
    EXPECT_EQ(sheet->styleBox()->geometry().center().y(), sheet->boldButton()->geometry().center().y());
}

TEST_F(FontViewTest, AnUnparsableValueShowsAndThenStoresTheDefaultFont)
{
    openNode();
    const QString garbage = QStringLiteral("not,a,font,at,all,,");
    QFont probe;
    // Checks the premise: if Qt could parse this text, the test would exercise an ordinary font.
    ASSERT_FALSE(probe.fromString(garbage));
    // Stored as raw text because fontView takes a QFont, whose toString would give a description
    // that parses.
    storeThroughCache(garbage);
    node->writes = 0;
    auto* view = show(new FontParameterView(cache, node->kind<StringParameter>(FontId), 0), QSize(400, 70));
    EXPECT_EQ(node->writes, 0);
    click(view->italicButton());
    // The edit applies to the default font being shown, so the complete stored text must equal a
    // default font made italic, with nothing left of the unparsable one.
    QFont expected;
    expected.setStyle(QFont::StyleItalic);
    EXPECT_EQ(stored(FontId).toString(), expected.toString());
}

// A text node starts with no font description: the view shows the default
// font for it without a word in the log.
TEST_F(FontViewTest, AnEmptyValueShowsTheDefaultFontQuietly)
{
    openNode();
    storeThroughCache(QString());
    node->writes = 0;
    // Capturing starts after the store, so only messages from building and showing the view count.
    // QFont::fromString warns with its class name in the text when a description is invalid, and
    // that is what the search below looks for.
    LogCapture log;
    auto* view = show(new FontParameterView(cache, node->kind<StringParameter>(FontId), 0), QSize(400, 70));
    EXPECT_EQ(view->familyBox()->font().family(), QFont().family());
    EXPECT_FALSE(view->boldButton()->isChecked());
    EXPECT_FALSE(view->italicButton()->isChecked());
    EXPECT_FALSE(log.containsPart(QStringLiteral("QFont"))) << log.messages().join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(node->writes, 0);
}

// A family the database does not list (the program's default font names
// one the fonts here stand in for) lists the styles of the family it is
// drawn with; a description without a style name shows the style it is drawn
// in, not the first of the list.
TEST_F(FontViewTest, TheStyleBoxListsTheDrawnFamilyAndShowsTheDrawnStyle)
{
    openNode();
    QFontDatabase database;
    const QString sans = QStringLiteral("DejaVu Sans");
    const QString serif = QStringLiteral("DejaVu Serif");
    ASSERT_TRUE(database.families().contains(serif));
    // One description and the family it is expected to be drawn with; the style list and the
    // current style are compared with the drawn family, not with the named one.
    struct Case {
        QString family;
        int weight;
        bool italic;
        QString drawn;
    };
    const QList<Case> cases = {
        {QStringLiteral("Helvetica"), QFont::Normal, false, sans},
        {QStringLiteral("Helvetica"), QFont::Bold, true, sans},
        {serif, QFont::Normal, false, serif},
        {serif, QFont::Bold, true, serif},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family.toStdString());
        QFont font(c.family, 12);
        font.setWeight(c.weight);
        font.setItalic(c.italic);
        FontParameterView* view = fontView(font);
        // The reference font uses the drawn family with the same weight and slant, and the
        // database names its style. No style name is written out here, because families name them
        // differently.
        QFont drawn(c.drawn, 12);
        drawn.setWeight(c.weight);
        drawn.setItalic(c.italic);
        const QString style = database.styleString(QFontInfo(drawn));
        const QStringList styles = database.styles(c.drawn);
        // An empty list would let the count and the loop below pass without comparing anything.
        ASSERT_FALSE(styles.isEmpty());
        ASSERT_EQ(view->styleBox()->count(), styles.size());
        for (int i = 0; i < styles.size(); ++i)
            EXPECT_EQ(view->styleBox()->itemText(i), styles[i]);
        EXPECT_EQ(view->styleBox()->currentText(), style);
        // Anything but StyleNormal counts as slanted, so a family with oblique styles passes as
        // well as one with italic styles.
        EXPECT_EQ(database.font(c.drawn, view->styleBox()->currentText(), 12).style() != QFont::StyleNormal, c.italic);
        EXPECT_EQ(view->italicButton()->isChecked(), c.italic);
        EXPECT_EQ(node->writes, 0) << "showing never writes";
        // Removes this case's view before the next description is stored, so each pass has one
        // view on the parameter.
        delete view;
    }
}

// A style chosen for a stand-in family, then another family picked from an
// upright font without a style name: the new family's upright style is
// current.
TEST_F(FontViewTest, APickedFamilyShowsItsOwnUprightStyle)
{
    openNode();
    QFontDatabase database;
    const QString serif = QStringLiteral("DejaVu Serif");
    FontParameterView* view = fontView(QFont(QStringLiteral("Helvetica"), 12));
    // A style chosen for the stand-in family stores what the database gives
    // for the family drawn.
    const QString sans = QStringLiteral("DejaVu Sans");
    // findText matches the complete text by default, so a longer name such as a bold oblique one
    // is not taken for Bold.
    const int bold = view->styleBox()->findText(QStringLiteral("Bold"));
    ASSERT_GE(bold, 0);
    view->styleBox()->setCurrentIndex(bold);
    EXPECT_EQ(storedFont().weight(), database.weight(sans, QStringLiteral("Bold")));
    EXPECT_TRUE(spinUntil([&] { return view->boldButton()->isChecked(); }));
    // Goes back to a regular font without a style name. A family change keeps the weight, so the
    // bold chosen above would otherwise carry over and the upright style expected below would be
    // the wrong one.
    storeThroughCache(QFont(QStringLiteral("Helvetica"), 12).toString());

    view->familyBox()->setCurrentFont(QFont(serif));
    EXPECT_EQ(storedFont().family(), serif);
    // The box is refilled only when the new family arrives through the cache; reading its text
    // earlier would give a style of the previous family.
    ASSERT_TRUE(spinUntil([&] { return view->styleBox()->count() == database.styles(serif).size(); }));
    const QString shown = view->styleBox()->currentText();
    EXPECT_EQ(shown, database.styleString(QFontInfo(QFont(serif, 12))));
    EXPECT_FALSE(database.italic(serif, shown));
    EXPECT_FALSE(view->italicButton()->isChecked());

    // A style name the family does not list selects the first style.
    QFont unknown(serif, 12);
    unknown.setStyleName(QStringLiteral("No Such Style"));
    storeThroughCache(unknown.toString());
    EXPECT_EQ(view->styleBox()->currentIndex(), 0);
}

} // namespace font_parameter_view_test
} // namespace krel::test
