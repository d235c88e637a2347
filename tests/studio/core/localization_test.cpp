// Texts, common texts and shortcuts from language files.

#include "support/log_capture.h"

#include "studio/core/localization.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace krel {
namespace localization_test {
// Checks how language files are merged into one set of texts, numbered common texts and shortcuts,
// and how actions draw on them. Each test writes its own JSON files through file() and loads them
// in order into one Localization, because the order decides which text wins and which shortcut
// comes first. A file that cannot be used must leave that state as it was and send no signal.
class Texts : public ::testing::Test {
protected:
    Resource file(const QString& name, const QByteArray& json)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(json);
        return Resource(path, Resource::LanguageJson);
    }

    QTemporaryDir dir;
    Localization texts;
};

TEST_F(Texts, NestedAndFlatIdsMix)
{
    // Nested keys are joined with dots, so "krel", "panel", "layer", "title" give
    // "krel.panel.layer.title". The key "_" holds the text of the enclosing id itself, which lets
    // an id have both a text and children.
    ASSERT_TRUE(texts.loadFromResource(file("en.json", R"({
        "language_code": "en", "language": "English", "language_native": "English",
        "strings": {
            "krel": {"panel": {"layer": {"_": "L", "title": "T"}}},
            "krel.panel.flat.title": "F",
            "_": "top",
            "krel.list": ["a", 1, true],
            "number": 5
        }})")));
    EXPECT_EQ(texts.translateString("krel.panel.layer"), "L");
    EXPECT_EQ(texts.translateString("krel.panel.layer.title"), "T");
    EXPECT_EQ(texts.translateString("krel.panel.flat.title"), "F");
    EXPECT_EQ(texts.translateString(""), "top");
    // The id exists but its value is no string, so the text is empty. An id that is not known at
    // all comes back as itself.
    EXPECT_EQ(texts.translateString("number"), "");
    EXPECT_EQ(texts.translateStringList("krel.list"), (QStringList{"a", "1", "true"}));
    EXPECT_TRUE(texts.translateStringList("krel.none").isEmpty());
    EXPECT_EQ(texts.translateString("krel.unknown.id"), "krel.unknown.id");
    // The length 13 covers eight characters, the zero byte and "tail"; without it the byte array
    // would already end at the zero. The unknown id is returned only up to that byte.
    EXPECT_EQ(texts.translateString(QByteArray("krel.cut\0tail", 13)), "krel.cut");
    EXPECT_EQ(texts.languageCode(), "en");
    EXPECT_EQ(texts.activeLanguage().language, "English");
}

TEST_F(Texts, LaterFilesAddAndReplace)
{
    QSignalSpy changed(&texts, &Localization::languageChanged);
    ASSERT_TRUE(texts.loadFromResource(file("a.json", R"({"language_code":"en","strings":{"x":"1"},"common":["a","b","c"]})")));
    ASSERT_TRUE(texts.loadFromResource(file("b.json", R"({"language_code":"en","language":"Other","strings":{"x":"2"},"common":["d","e"]})")));
    // Each loaded file sends the signal, even when the language code stays the same.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(texts.translateString("x"), "2");
    EXPECT_EQ(texts.translateIndex(0), "a");
    EXPECT_EQ(texts.translateIndex(2), "c");
    // Common texts are appended, not replaced: "a" to "c" keep 0 to 2, and "d" and "e" take 3 and
    // 4. Indexes outside that range give an empty text.
    EXPECT_EQ(texts.translateIndex(4), "e");
    EXPECT_EQ(texts.translateIndex(5), "");
    EXPECT_EQ(texts.translateIndex(-1), "");
    ASSERT_EQ(texts.languages().size(), 1);
    // Both files carry the code "en", so there is one language entry. It keeps the details of the
    // first file, which named no language, and ignores "Other".
    EXPECT_EQ(texts.activeLanguage().language, "");
}

TEST_F(Texts, ShortcutsAccumulateNewestFirst)
{
    ASSERT_TRUE(texts.loadFromResource(file("a.json", R"({"shortcuts":{"cmd":["Ctrl+A","Ctrl+B"],"one":"Shift+X"}})")));
    ASSERT_TRUE(texts.loadFromResource(file("b.json", R"({"shortcuts":{"cmd":"Alt+C"}})")));
    const QList<QKeySequence> cmd = texts.shortcutsForId("cmd");
    ASSERT_EQ(cmd.size(), 3);
    EXPECT_EQ(cmd[0], QKeySequence("Alt+C", QKeySequence::PortableText));
    // The order is reversed inside one file too: "Ctrl+B" was listed after "Ctrl+A" and so comes
    // before it.
    EXPECT_EQ(cmd[1], QKeySequence("Ctrl+B", QKeySequence::PortableText));
    EXPECT_EQ(cmd[2], QKeySequence("Ctrl+A", QKeySequence::PortableText));

    std::unique_ptr<QAction> action(texts.createAction("cmd"));
    EXPECT_EQ(action->shortcut(), QKeySequence("Alt+C", QKeySequence::PortableText));
    EXPECT_EQ(action->shortcutContext(), Qt::WidgetShortcut);
}

TEST_F(Texts, ActionsTakeTitleThenPlainTextThenId)
{
    // The flat id "a.extra" shares its beginning with the nested object "a" and must not hide that
    // object's title or tip.
    ASSERT_TRUE(texts.loadFromResource(file("a.json", R"({"strings":{
        "a": {"title": "Title A", "tool_tip": "Tip A"}, "a.extra": "x",
        "b": "Plain B"}})")));
    std::unique_ptr<QAction> a(texts.createAction("a"));
    EXPECT_EQ(a->text(), "Title A");
    EXPECT_EQ(a->toolTip(), "Tip A");
    std::unique_ptr<QAction> b(texts.createAction("b"));
    EXPECT_EQ(b->text(), "Plain B");
    std::unique_ptr<QAction> c(texts.createAction("c.id"));
    EXPECT_EQ(c->text(), "c.id");
    c->setShortcut(QKeySequence("Ctrl+Z"));
    // Localizing replaces the shortcut even when the id has none, so the one set by hand is
    // cleared.
    texts.localizeAction(c.get(), "c.id");
    EXPECT_TRUE(c->shortcut().isEmpty());
}

TEST_F(Texts, MalformedFileChangesNothing)
{
    QSignalSpy changed(&texts, &Localization::languageChanged);
    test::LogCapture log;
    const Resource broken = file("bad.json", "[1, 2]");
    EXPECT_FALSE(texts.loadFromResource(broken));
    EXPECT_TRUE(log.contains(broken.path + " is malformed JSON"));
    EXPECT_FALSE(texts.loadFromResource(Resource(dir.filePath("missing.json"), Resource::LanguageJson)));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(texts.languages().isEmpty());
}

} // namespace localization_test

} // namespace krel
