#include "kernel/geometry/read_strings.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace read_strings_test {

using namespace krel;

// A string read twice comes back the second time as the first one's
// buffer; changing either copy afterwards leaves the other as it was.
TEST(ReadStringsTest, EqualStringsShareABufferUntilOneChanges)
{
    const QString first = QString::fromUtf8("Output");
    const QString shared = sharedReadString(first);
    const QString again = sharedReadString(QString::fromUtf8("Output"));
    EXPECT_EQ(again, first);
    EXPECT_EQ(again.constData(), shared.constData()) << "the second read should share the first one's buffer";

    QString changed = again;
    changed[0] = QLatin1Char('X');
    EXPECT_EQ(changed, QStringLiteral("Xutput"));
    EXPECT_EQ(shared, QStringLiteral("Output"));
    EXPECT_EQ(sharedReadString(QString::fromUtf8("Output")), QStringLiteral("Output"));
    changed.append(QLatin1Char('!'));
    EXPECT_EQ(sharedReadString(QString::fromUtf8("Output")), QStringLiteral("Output"));
}

// Empty, null and long strings pass through as they are.
TEST(ReadStringsTest, EmptyNullAndLongStringsPassThrough)
{
    EXPECT_TRUE(sharedReadString(QString()).isNull());
    const QString empty = QString::fromUtf8("");
    EXPECT_FALSE(sharedReadString(empty).isNull());
    EXPECT_TRUE(sharedReadString(empty).isEmpty());
    const QString longText(500, QLatin1Char('a'));
    EXPECT_EQ(sharedReadString(longText), longText);
    EXPECT_NE(sharedReadString(QString(500, QLatin1Char('a'))).constData(), longText.constData());
}

// Lists: an equal list shares the whole list, labels of other lists are
// shared one by one, and a shared list changed in one place stays in the
// others.
TEST(ReadStringsTest, EqualListsShareUntilOneChanges)
{
    const QStringList modes{QString::fromUtf8("Normal"), QString::fromUtf8("Multiply"), QString::fromUtf8("Screen")};
    const QStringList first = sharedReadStringList(modes);
    QStringList second = sharedReadStringList(QStringList{QString::fromUtf8("Normal"), QString::fromUtf8("Multiply"),
                                                          QString::fromUtf8("Screen")});
    EXPECT_EQ(second, modes);
    EXPECT_EQ(second.at(1).constData(), first.at(1).constData());

    second[1] = QStringLiteral("Darken");
    second.append(QStringLiteral("Overlay"));
    EXPECT_EQ(first, modes);
    EXPECT_EQ(sharedReadStringList(modes), modes);

    const QStringList other = sharedReadStringList(QStringList{QString::fromUtf8("Screen"), QString::fromUtf8("Lighten")});
    EXPECT_EQ(other, (QStringList{QStringLiteral("Screen"), QStringLiteral("Lighten")}));
    EXPECT_EQ(other.at(0).constData(), first.at(2).constData()) << "a label in another list should be shared too";
    EXPECT_TRUE(sharedReadStringList(QStringList()).isEmpty());
}

// Type-name lists: an equal list shares the first one's buffer, and a
// change to a copy leaves the shared one as it was.
TEST(ReadStringsTest, EqualNameListsShareUntilOneChanges)
{
    const QVector<QByteArray> kinds{QByteArray("krel.node.a"), QByteArray("krel.node.b")};
    const QVector<QByteArray> first = sharedReadNameList(kinds);
    QVector<QByteArray> second = sharedReadNameList({QByteArray("krel.node.a"), QByteArray("krel.node.b")});
    EXPECT_EQ(second, kinds);
    EXPECT_EQ(second.constData(), first.constData());
    second[0] = QByteArray("krel.node.c");
    second.append(QByteArray("krel.node.d"));
    EXPECT_EQ(first, kinds);
    EXPECT_EQ(sharedReadNameList(kinds), kinds);
    EXPECT_TRUE(sharedReadNameList({}).isEmpty());
}

// However many different strings are read, each comes back equal to
// itself (the table starts afresh when full).
TEST(ReadStringsTest, ManyDifferentStringsComeBackEqual)
{
    for (int i = 0; i < 5000; ++i) {
        const QString name = QStringLiteral("name %1").arg(i % 3000);
        ASSERT_EQ(sharedReadString(name), name) << i;
    }
}

} // namespace read_strings_test
