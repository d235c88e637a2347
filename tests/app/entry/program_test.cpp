// The program itself: the file log follows the "debug" argument; a
// termination signal quits the normal way.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVersionNumber>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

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

// A session logging out sends SIGTERM; Ctrl+C in a terminal SIGINT.
class TerminationSignal : public ::testing::TestWithParam<int>
{
};

TEST_P(TerminationSignal, QuitsWritingSettingsAndLayout)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const QString appData = home.filePath(".local/share/BrevancorSystems/Brevancor");
    const QString settings = appData + "/settings.json";
    const QString layout = appData + "/startup.layout";

    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(KREL_PROGRAM_DIR "/Brevancor"), QStringList());
    ASSERT_TRUE(process.waitForStarted());
    // The first start copies the default settings and the shipped default
    // layout beside them, after it has taken over the termination signals.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000 && !(QFileInfo::exists(settings) && QFileInfo::exists(layout))
           && process.state() == QProcess::Running)
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(settings));
    ASSERT_TRUE(QFileInfo::exists(layout));
    // Quitting writes both again.
    const QDateTime layoutCopied = QFileInfo(layout).lastModified();
    const QDateTime copied = QFileInfo(settings).lastModified();

    ::kill(pid_t(process.processId()), GetParam());
    const bool finished = process.waitForFinished(60000);
    if (!finished)
        process.kill();
    ASSERT_TRUE(finished) << process.readAll().constData();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(layout));
    EXPECT_GT(QFileInfo(layout).lastModified(), layoutCopied);
    EXPECT_GT(QFileInfo(settings).lastModified(), copied);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal, ::testing::Values(SIGTERM, SIGINT));

// What the program folder carries beside the program: the defaults copied
// into the user's folder at first start and the font's licence.
TEST(ProgramFolder, HoldsTheDefaultsAndPresets)
{
    const QString program = QStringLiteral(KREL_PROGRAM_DIR);
    QFile settings(program + "/defaults/settings.json");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QJsonObject keys = QJsonDocument::fromJson(settings.readAll()).object();
    EXPECT_EQ(keys.size(), 54);
    EXPECT_TRUE(keys.contains("krel.settings.scratch"));

    const QDir presets(program + "/defaults/presets");
    const QStringList libraries = presets.entryList({"*.brvlib"}, QDir::Files);
    ASSERT_FALSE(libraries.isEmpty());
    for (const QString& name : libraries) {
        QFile file(presets.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QDataStream in(&file);
        QVersionNumber version;
        in >> version;
        EXPECT_GE(version, QVersionNumber(1, 1, 3)) << name.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(program + "/license/raleway.txt"));
}

} // namespace program_test
