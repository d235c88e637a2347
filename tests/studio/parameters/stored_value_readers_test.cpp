// The readers of records that come from outside the process (project files,
// undo records, scratch files, payloads) take their values only through the
// stored-value reader: a hostile value in any of them is refused, and no
// source file reads a QVariant through Qt's own stream reader.

#include "studio/commands/parameter_undo.h"
#include "studio/evaluation/cache_data.h"
#include "studio/parameters/stored_variant.h"
#include "studio/plugins/value_types.h"
#include "studio/viewport/viewport_state_saver.h"

#include "kernel/raster/color.h"

#include <QCursor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <QVersionNumber>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace krel {
namespace stored_value_readers_test {

QByteArray variantBytes(const QVariant& value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}

// A polygon value whose point count claims the whole address space: Qt's
// own reader sizes the polygon from it before it reads a point.
QByteArray hugePolygonBytes()
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint32(QMetaType::QPolygonF) << qint8(0) << quint32(0x7fffffff);
    out << 1.0 << 2.0;
    return bytes;
}

struct HostileValue
{
    std::string name;
    std::function<QByteArray()> bytes;
};

const HostileValue hostileValues[] = {
    {"huge_polygon", hugePolygonBytes},
    // Values that decode images or need a window system: well formed, and
    // still not a type any record stores.
    {"pixmap",
     [] {
         QPixmap pixmap(3, 2);
         pixmap.fill(Qt::red);
         return variantBytes(QVariant(pixmap));
     }},
    {"cursor", [] { return variantBytes(QVariant::fromValue(QCursor(Qt::CrossCursor))); }},
};

// A reader fed one stored value: it answers the stream's status after the
// read and whether the value reached what was read.
struct OutsideReader
{
    std::string name;
    std::function<bool(const QByteArray& value, QDataStream::Status* status)> read;
};

// What a default record of `record` writes, without the last `tail` bytes:
// the head of the record that comes before its stored values.
template <class Record>
QByteArray recordHead(int tail)
{
    Record record;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    record.writeToStream(out);
    return bytes.left(bytes.size() - tail);
}

const OutsideReader outsideReaders[] = {
    {"cache_parameter",
     [](const QByteArray& value, QDataStream::Status* status) {
         QByteArray bytes;
         QDataStream out(&bytes, QIODevice::WriteOnly);
         out << qint16(1);
         bytes += value;
         QDataStream in(bytes);
         CachedParameter parameter;
         in >> parameter;
         *status = in.status();
         return parameter.value.isValid();
     }},
    {"viewport_state",
     [](const QByteArray& value, QDataStream::Status* status) {
         QByteArray bytes;
         QDataStream out(&bytes, QIODevice::WriteOnly);
         out << quint32(1) << QUuid::createUuid() << quint32(1) << QByteArrayLiteral("layer") << quint32(1)
             << quint32(4);
         out.writeRawData(value.constData(), value.size());
         // No enabled flags.
         out << quint32(0);
         QDataStream in(bytes);
         ViewportStateSaver saver;
         saver.readFromStream(in, QVersionNumber(1, 2, 25));
         *status = in.status();
         for (const auto& layers : saver.parameterStates())
             for (const auto& values : layers)
                 if (!values.isEmpty())
                     return true;
         return false;
     }},
    {"parameter_undo",
     [](const QByteArray& value, QDataStream::Status* status) {
         // The empty before and after tables and the memory count end the
         // default record.
         QByteArray bytes = recordHead<ParameterUndo>(12);
         QDataStream out(&bytes, QIODevice::WriteOnly | QIODevice::Append);
         out << quint32(1) << quint32(4);
         out.writeRawData(value.constData(), value.size());
         out << quint32(0) << qint32(0);
         QDataStream in(bytes);
         ParameterUndo record;
         record.readFromStream(in);
         *status = in.status();
         return !record.before().isEmpty();
     }},
    {"parameter_undo_multi",
     [](const QByteArray& value, QDataStream::Status* status) {
         QByteArray bytes = recordHead<ParameterUndoMulti>(12);
         QDataStream out(&bytes, QIODevice::WriteOnly | QIODevice::Append);
         out << quint32(1) << QUuid::createUuid() << quint32(1) << quint32(4);
         out.writeRawData(value.constData(), value.size());
         out << quint32(0) << qint32(0);
         QDataStream in(bytes);
         ParameterUndoMulti record;
         record.readFromStream(in);
         *status = in.status();
         return !record.before().isEmpty();
     }},
};

struct ReaderCase
{
    OutsideReader reader;
    HostileValue value;
};

void PrintTo(const ReaderCase& c, std::ostream* os)
{
    *os << c.reader.name << "/" << c.value.name;
}

std::vector<ReaderCase> readerCases()
{
    std::vector<ReaderCase> cases;
    for (const OutsideReader& reader : outsideReaders)
        for (const HostileValue& value : hostileValues)
            cases.push_back({reader, value});
    return cases;
}

class OutsideRecordValue : public ::testing::TestWithParam<ReaderCase>
{
protected:
    void SetUp() override { registerValueTypes(); }
};

TEST_P(OutsideRecordValue, HostileValueIsRefused)
{
    QDataStream::Status status = QDataStream::Ok;
    const bool kept = GetParam().reader.read(GetParam().value.bytes(), &status);
    EXPECT_NE(status, QDataStream::Ok);
    EXPECT_FALSE(kept);
}

INSTANTIATE_TEST_SUITE_P(Readers, OutsideRecordValue, ::testing::ValuesIn(readerCases()),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) {
                             return info.param.reader.name + "_" + info.param.value.name;
                         });

class OutsideRecordStoredValue : public ::testing::TestWithParam<OutsideReader>
{
protected:
    void SetUp() override { registerValueTypes(); }
};

// The values records do store still read.
TEST_P(OutsideRecordStoredValue, StoredValueReads)
{
    for (const QVariant& value :
         {QVariant(2.5), QVariant::fromValue(Color(1.0, 0.5, 0.0, 0.0, 1.0, Color::RGB)), QVariant(QPointF(1, 2))}) {
        QDataStream::Status status = QDataStream::ReadCorruptData;
        EXPECT_TRUE(GetParam().read(variantBytes(value), &status)) << value.typeName();
        EXPECT_EQ(status, QDataStream::Ok) << value.typeName();
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, OutsideRecordStoredValue, ::testing::ValuesIn(outsideReaders),
                         [](const ::testing::TestParamInfo<OutsideReader>& info) { return info.param.name; });

// ---- the source tree -------------------------------------------------------

QString sourceRoot()
{
    return QDir::cleanPath(QStringLiteral(KREL_TEST_DATA_DIR "/../../../.."));
}

// The types whose stream reader reads QVariants: the variant itself and
// Qt's containers of variants.
const QString kVariantType = QStringLiteral(
    R"((?:QVariant|QVariantMap|QVariantList|QVariantHash|Q(?:Multi)?(?:Hash|Map)<[^;(){}]*,\s*QVariant\s*>|Q(?:List|Vector)<\s*QVariant\s*>))");

// Names that stand for a variant type in a file: `using Values =
// QHash<unsigned int, QVariant>` and the like.
QStringList variantAliases(const QString& text)
{
    QStringList aliases;
    const QRegularExpression alias(QStringLiteral(R"(\b(?:using\s+(\w+)\s*=\s*|typedef\s+)%1(?:\s+(\w+))?)")
                                       .arg(kVariantType));
    auto it = alias.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        if (!name.isEmpty())
            aliases << name;
    }
    return aliases;
}

// The declared type of `name` nearest above `line` (a local, a parameter, a
// lambda's parameter), else in the file's companion header or source (a
// member). Empty when no declaration is found.
QString declaredType(const QStringList& lines, int line, const QString& name, const QString& companion)
{
    const QRegularExpression declaration(
        QStringLiteral(R"(([A-Za-z_][\w:]*(?:<[^;(){}]*>)?)\s*[&*]?\s*\b%1\s*(?:[;=,)\[{(]|$))")
            .arg(QRegularExpression::escape(name)));
    static const QStringList notTypes {QStringLiteral("return"), QStringLiteral("case"), QStringLiteral("else"),
                                       QStringLiteral("delete"), QStringLiteral("new"), QStringLiteral("throw")};
    auto typeIn = [&](const QString& text) -> QString {
        auto it = declaration.globalMatch(text);
        QString found;
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QString type = m.captured(1);
            if (!notTypes.contains(type))
                found = type;
        }
        return found;
    };
    for (int i = line; i >= 0; --i) {
        // Only what comes before the read on its own line.
        const QString text = i == line ? lines.at(i).left(lines.at(i).indexOf(QStringLiteral(">>"))) : lines.at(i);
        if (!text.contains(name))
            continue;
        const QString type = typeIn(text);
        if (!type.isEmpty())
            return type;
    }
    return typeIn(companion);
}

// Every place where a QVariant (or a container of them) is read through Qt's
// stream reader, as "file:line: text".
QStringList variantStreamReads(const QString& root)
{
    QStringList found;
    const QRegularExpression variantWord(QStringLiteral(R"(\bQVariant(?:Map|List|Hash)?\b)"));
    const QRegularExpression read(QStringLiteral(R"(>>\s*(?:\*\s*)?(?:\w+(?:\.|->))*(\w+))"));
    const QRegularExpression qtLoad(QStringLiteral(R"(\bQVariant\s*::\s*load\b|\bQMetaType\s*::\s*load\b)"));
    for (const QString& folder : {QStringLiteral("kernel"), QStringLiteral("studio"), QStringLiteral("plugins"),
                                  QStringLiteral("app")}) {
        QDirIterator files(root + QLatin1Char('/') + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString relative = QDir(root).relativeFilePath(path);
            // The stored-value reader itself builds values through Qt's
            // per-type loaders, after checking the type.
            if (relative == QLatin1String("studio/parameters/stored_variant.cpp"))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            QString companion;
            const QString base = path.left(path.lastIndexOf(QLatin1Char('.')));
            for (const QString& other : {base + QStringLiteral(".h"), base + QStringLiteral(".cpp")}) {
                QFile next(other);
                if (other != path && next.open(QIODevice::ReadOnly))
                    companion += QString::fromUtf8(next.readAll());
            }
            const QStringList aliases = variantAliases(text + companion);
            const QStringList lines = text.split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                const QString& line = lines.at(i);
                const QString code = line.left(line.indexOf(QStringLiteral("//")));
                bool hit = qtLoad.match(code).hasMatch();
                auto reads = read.globalMatch(code);
                while (!hit && reads.hasNext()) {
                    const QRegularExpressionMatch m = reads.next();
                    // `>>` closing two template argument lists.
                    const QString before = code.left(m.capturedStart());
                    if (before.count(QLatin1Char('<')) > before.count(QLatin1Char('>')))
                        continue;
                    // A variant, a container of them, or a container of
                    // such containers (a hash of value tables).
                    const QString type = declaredType(lines, i, m.captured(1), companion);
                    hit = variantWord.match(type).hasMatch();
                    for (const QString& alias : aliases)
                        hit = hit || QRegularExpression(QStringLiteral("\\b%1\\b").arg(alias)).match(type).hasMatch();
                }
                if (hit)
                    found << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(line.trimmed());
            }
        }
    }
    return found;
}

TEST(VariantStreamReads, NoSourceReadsAVariantThroughQtsReader)
{
    const QString root = sourceRoot();
    ASSERT_TRUE(QFileInfo::exists(root + QStringLiteral("/studio/parameters/stored_variant.h"))) << root.toStdString();
    const QStringList reads = variantStreamReads(root);
    EXPECT_TRUE(reads.isEmpty()) << "read these through readStoredVariant:\n"
                                 << reads.join(QLatin1Char('\n')).toStdString();
}

// What the scan cannot see (a read spelled some other way, a template that
// reads variants) still has to call Qt's reader, which the libraries would
// then import: neither the framework nor any built plug-in does.
TEST(VariantStreamReads, NoLibraryImportsQtsVariantReader)
{
    const QByteArray readers[] = {QByteArrayLiteral("_ZrsR11QDataStreamR8QVariant"),
                                  QByteArrayLiteral("_ZN8QVariant4loadER11QDataStream")};
    const QString program = QStringLiteral(KREL_PROGRAM_DIR);
    QStringList libraries {QDir::cleanPath(program + QStringLiteral("/../lib/libkrel-studio.so"))};
    QDirIterator modules(program + QStringLiteral("/extensions"), {QStringLiteral("*.so")}, QDir::Files,
                         QDirIterator::Subdirectories);
    while (modules.hasNext())
        libraries << modules.next();
    ASSERT_TRUE(QFileInfo::exists(libraries.first())) << libraries.first().toStdString();
    for (const QString& path : qAsConst(libraries)) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        for (const QByteArray& symbol : readers)
            EXPECT_FALSE(bytes.contains(symbol)) << path.toStdString() << " imports " << symbol.constData();
    }
}

// The scan itself finds the forms such a read takes.
TEST(VariantStreamReads, ScanFindsEachFormOfRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("studio/x")));
    const struct
    {
        const char* name;
        const char* text;
        bool found;
    } cases[] = {
        {"local.cpp", "void f(QDataStream& s)\n{\n    QVariant value;\n    s >> value;\n}\n", true},
        {"lambda.cpp", "auto r = [](QDataStream& s, QVariant& v) { s >> v; };\n", true},
        {"chained.cpp", "void f(QDataStream& s)\n{\n    qint16 v = 0;\n    QVariant x;\n    s >> v >> x;\n}\n", true},
        {"hash.cpp", "void f(QDataStream& s)\n{\n    QHash<unsigned int, QVariant> values;\n    s >> values;\n}\n",
         true},
        {"alias.cpp", "using Values = QHash<int, QVariant>;\nvoid f(QDataStream& s)\n{\n    Values v;\n    s >> v;\n}\n",
         true},
        {"load.cpp", "void f(QDataStream& s, QVariant& v) { v.QVariant::load(s); }\n", true},
        {"nested.cpp",
         "using Values = QHash<int, QVariant>;\nvoid f(QDataStream& s)\n{\n    QHash<QUuid, Values> all;\n    s >> all;\n}\n",
         true},
        {"member.cpp", "void R::read(QDataStream& s) { s >> m_value; }\n", true},
        {"other_type.cpp", "void f(QDataStream& s)\n{\n    QVariant value;\n}\nvoid g(QDataStream& s)\n{\n"
                           "    qint32 value = 0;\n    s >> value;\n}\n",
         false},
        {"template_close.cpp", "QHash<int, QHash<int, QVariant>> table;\n", false},
    };
    // The member's declaration lives in the companion header.
    {
        QFile header(dir.path() + QStringLiteral("/studio/x/member.h"));
        ASSERT_TRUE(header.open(QIODevice::WriteOnly));
        header.write("class R\n{\n    QVariant m_value;\n};\n");
    }
    for (const auto& c : cases) {
        QFile file(dir.path() + QStringLiteral("/studio/x/") + QLatin1String(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
    }
    const QStringList reads = variantStreamReads(dir.path());
    for (const auto& c : cases) {
        const bool found = !reads.filter(QStringLiteral("studio/x/") + QLatin1String(c.name)).isEmpty();
        EXPECT_EQ(found, c.found) << c.name;
    }
}

} // namespace stored_value_readers_test
} // namespace krel
