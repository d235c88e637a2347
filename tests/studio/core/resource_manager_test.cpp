// The registry of typed resource files.

#include "studio/core/resource_manager.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace krel {
namespace resource_manager_test {
// Returns the path even when the file could not be written, so such a failure shows only in the
// later checks. The file lives as long as the caller's QTemporaryDir.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

TEST(ResourceManager, ListsNewestFirstAndMergesInThatOrder)
{
    ResourceManager manager;
    QSignalSpy added(&manager, &ResourceManager::resourceAdded);
    manager.addResource("a.css", Resource::StyleSheet);
    manager.addResource("b.css", Resource::StyleSheet);
    manager.addResource("b.css", Resource::StyleSheet);
    manager.addResource("m.json", Resource::MenusJson);
    // A path added twice is announced and kept twice: four calls give four signals, and the three
    // style sheets list as b, b, a.
    EXPECT_EQ(added.count(), 4);
    const QList<Resource> sheets = manager.resourcesForType(Resource::StyleSheet);
    ASSERT_EQ(sheets.size(), 3);
    EXPECT_EQ(sheets[0].path, "b.css");
    EXPECT_EQ(sheets[2].path, "a.css");
    EXPECT_TRUE(manager.resourcesForType(Resource::IconsJson).isEmpty());

    ResourceManager other;
    QStringList announced;
    // Connected before the merge, since the signals are sent during it. The type filter keeps
    // m.json, which is merged too, out of the compared list.
    QObject::connect(&other, &ResourceManager::resourceAdded,
                     [&](const Resource& r) { if (r.type == Resource::StyleSheet) announced.append(r.path); });
    other.mergeResources(manager);
    EXPECT_EQ(announced, (QStringList{"b.css", "b.css", "a.css"}));
    EXPECT_EQ(other.resourcesForType(Resource::MenusJson).size(), 1);
}

TEST(ResourceManager, ReadsTextAndJson)
{
    QTemporaryDir dir;
    const QString text = writeFile(dir, "s.css", "a {\r\n}\r\n");
    const QString json = writeFile(dir, "l.json", "{\"t\": \"\xc3\xa9t\xc3\xa9\"}");
    const QString bad = writeFile(dir, "b.json", "{oops");
    // Starts as true, so the false below shows that a successful load resets the flag.
    bool error = true;
    // Line ends are converted on reading: the eight bytes with \r\n come back as six characters
    // with \n.
    EXPECT_EQ(ResourceManager::loadToString(Resource(text, Resource::StyleSheet), &error), "a {\n}\n");
    EXPECT_FALSE(error);
    const QJsonDocument document = ResourceManager::loadToJson(Resource(json, Resource::LanguageJson), &error);
    EXPECT_FALSE(error);
    EXPECT_EQ(document.object().value("t").toString(), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
    EXPECT_TRUE(ResourceManager::loadToJson(Resource(bad, Resource::LanguageJson), &error).isNull());
    // The flag stays false for malformed JSON, as the file itself could be read. A caller has to
    // test the document with isNull to notice bad content.
    EXPECT_FALSE(error);
}

TEST(ResourceManager, MissingFileWarnsAndSetsTheFlag)
{
    QTemporaryDir dir;
    const Resource missing(dir.filePath("none.css"), Resource::StyleSheet);
    // Must exist before the load, or the warning would not be captured.
    test::LogCapture log;
    bool error = false;
    EXPECT_EQ(ResourceManager::loadToString(missing, &error), "");
    EXPECT_TRUE(error);
    EXPECT_TRUE(log.contains("Error opening file: " + missing.path));
    // The members without a flag give the same empty results for a missing file.
    EXPECT_EQ(missing.loadToString(), "");
    EXPECT_TRUE(missing.loadToJson().isNull());
}

TEST(ResourceManager, DirectoryIsTheAbsoluteFolder)
{
    // A path into Qt resources already counts as absolute, while a relative one is resolved
    // against the current folder. Neither needs the file to be opened.
    EXPECT_EQ(Resource(":/resources/styles.css", Resource::StyleSheet).directory, ":/resources");
    EXPECT_EQ(Resource("rel/x.json", Resource::IconsJson).directory, QDir::current().absoluteFilePath("rel"));
}

} // namespace resource_manager_test

} // namespace krel
