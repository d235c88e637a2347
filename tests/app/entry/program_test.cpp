// The program itself: the file log follows the "debug" argument.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace program_test {

struct ProgramRun {
    QByteArray console;
    QByteArray log;
};

// Starts the program with the arguments and a project file it cannot read,
// waits until its warning about that file appeared (in the log file or on
// the console), then stops it.
ProgramRun runProgram(const QString& argument)
{
    ProgramRun run;
    QTemporaryDir home;
    if (!home.isValid())
        return run;
    const QString project = home.filePath("unreadable.brv");
    QFile(project).open(QIODevice::WriteOnly);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(KREL_PROGRAM_DIR "/Brevancor"), {argument, project});
    const QString logPath = home.filePath("app.log");
    const QByteArray expected = "could not load file from path: " + project.toUtf8();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        run.console += process.readAll();
        QFile log(logPath);
        if (log.open(QIODevice::ReadOnly))
            run.log = log.readAll();
        if (run.console.contains(expected) || run.log.contains(expected))
            break;
    }
    process.kill();
    process.waitForFinished();
    run.console += process.readAll();
    return run;
}

TEST(Program, DebugInAnyCaseWritesTheLogFile)
{
    const ProgramRun run = runProgram("DeBuG");
    EXPECT_TRUE(run.log.contains("[Warning] could not load file from path: ")) << run.log.constData();
    EXPECT_FALSE(run.console.contains("could not load file from path")) << run.console.constData();
}

TEST(Program, OtherArgumentsKeepMessagesOnTheConsole)
{
    const ProgramRun run = runProgram("--debug");
    EXPECT_TRUE(run.log.isEmpty()) << run.log.constData();
    // The console shows the message pattern: function, line, text.
    EXPECT_TRUE(run.console.contains("] could not load file from path: ")) << run.console.constData();
}

} // namespace program_test
