// Saves cut short by the disk: a write that the file system refuses part
// way (here the process's file-size limit, in a child process) fails and
// leaves the previous file as it was, however small the write.

#include "studio/core/save_file.h"
#include "studio/document/library.h"
#include "studio/document/value_items.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace krel::test {
namespace save_file_test {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `save` in a child process whose files may not grow beyond `limit`
// bytes; answers what `save` answered there.
bool savedUnderSizeLimit(rlim_t limit, const std::function<bool()>& save)
{
    const pid_t child = fork();
    if (child < 0)
        return true;
    if (child == 0) {
        // Past the limit a write fails with EFBIG instead of ending the
        // process.
        signal(SIGXFSZ, SIG_IGN);
        rlimit size {limit, limit};
        setrlimit(RLIMIT_FSIZE, &size);
        _exit(save() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return !WIFEXITED(status) || WEXITSTATUS(status) != 0;
}

class SaveFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("kept.bin"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(previous);
    }

    QTemporaryDir dir;
    QString path;
    const QByteArray previous = QByteArray(920, 'p');
};

// Writes small enough to stay in QSaveFile's buffer until the commit, and
// one large enough to reach the disk while it is written.
TEST_F(SaveFileTest, WriteCutShortFailsAndKeepsThePreviousFile)
{
    for (const int size : {64, 40000}) {
        const bool saved = savedUnderSizeLimit(16, [&] {
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return false;
            // A write that reaches the disk at once reports what it took;
            // a buffered one learns of the failure only at the commit.
            return file.write(QByteArray(size, 'n')) == size && commitSaveFile(file);
        });
        EXPECT_FALSE(saved) << size;
        EXPECT_EQ(fileBytes(path), previous) << size;
    }
}

TEST_F(SaveFileTest, WholeWriteReplacesTheFile)
{
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("new");
    EXPECT_TRUE(commitSaveFile(file));
    EXPECT_EQ(fileBytes(path), QByteArray("new"));
    QSaveFile closed(path);
    EXPECT_FALSE(commitSaveFile(closed));
}

// Exporting one colour over an existing library file with the file-size
// limit at 16 bytes.
TEST_F(SaveFileTest, LibraryExportCutShortReportsFailure)
{
    const bool saved = savedUnderSizeLimit(16, [&] {
        Library library(nullptr);
        ColorItem item(Color(), QStringLiteral("Red"));
        return library.exportItems({&item}, path);
    });
    EXPECT_FALSE(saved);
    EXPECT_EQ(fileBytes(path), previous);
}

} // namespace save_file_test
} // namespace krel::test
