// The program's file log.

// The log belongs to the program, not to a library; its source is compiled
// into this test directly.
#include "app/message_log.cpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include <vector>

namespace message_log_test {

// A log that cannot be opened reads as empty, so a missing file shows up as a failed comparison.
QByteArray readLog()
{
    QFile file(messageLogPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ArgumentCase {
    QStringList arguments;
    bool log;
};

class DebugArgument : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(DebugArgument, OnlyTheWholeWordInAnyCase)
{
    EXPECT_EQ(argumentsRequestLog(GetParam().arguments), GetParam().log) << GetParam().arguments.join(' ').toStdString();
}

// The rows also cover a further argument after the word and a start with no argument but the
// program's name.
INSTANTIATE_TEST_SUITE_P(
    Arguments, DebugArgument,
    ::testing::Values(ArgumentCase{{"Brevancor", "debug"}, true}, ArgumentCase{{"Brevancor", "DEBUG"}, true},
                      ArgumentCase{{"Brevancor", "Debug", "x.brv"}, true},
                      ArgumentCase{{"Brevancor", "--debug"}, false},
                      ArgumentCase{{"Brevancor", "debugging"}, false}, ArgumentCase{{"Brevancor"}, false}));

TEST(MessageLog, LinesCarryLevelAndTextOnly)
{
    // The log lies in the home directory the test runs under and grows with each message, so lines
    // left from earlier would break the exact comparison.
    QFile::remove(messageLogPath());
    EXPECT_EQ(messageLogPath(), QDir::homePath() + "/app.log");
    // File, line and function are filled in to show that none of them reaches the log.
    const QMessageLogContext context("file.cpp", 12, "void f()", "default");
    messageHander(QtWarningMsg, context, "x");
    messageHander(QtInfoMsg, context, "y");
    messageHander(QtDebugMsg, context, "z");
    messageHander(QtCriticalMsg, context, "c");
    EXPECT_EQ(readLog(), QByteArray("[Warning] x\n[Info] y\n[Debug] z\n[Critical] c\n"));
    EXPECT_EQ(messageLevelName(QtFatalMsg), "Fatal");
    // A level outside the known ones gets an empty name but keeps its brackets.
    EXPECT_EQ(messageLogLine(QtMsgType(42), "m"), "[] m");

    // A deleted log file is created again by the next message.
    QFile::remove(messageLogPath());
    messageHander(QtWarningMsg, context, "again");
    EXPECT_EQ(readLog(), QByteArray("[Warning] again\n"));
}

TEST(MessageLog, ConcurrentMessagesKeepWholeLines)
{
    QFile::remove(messageLogPath());
    const QMessageLogContext context;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([t, &context] {
            for (int i = 0; i < 50; ++i)
                messageHander(QtWarningMsg, context, QString("thread %1 message %2").arg(t).arg(i));
        }));
        threads.back()->start();
    }
    // The threads use `context` by reference and must have finished before the log is read.
    for (auto& thread : threads)
        thread->wait();
    const QList<QByteArray> lines = readLog().split('\n');
    // Four threads write 50 lines each; the final newline adds an empty piece, hence 201.
    ASSERT_EQ(lines.size(), 201);
    // The order between threads is left open; a line broken by another would miss this prefix.
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(lines[i].startsWith("[Warning] thread ")) << lines[i].constData();
}

} // namespace message_log_test
