#pragma once
// Starting this executable again as a child process inside a private copy of
// the program folder.
//
// The application object is the process's QApplication, so whatever needs a
// fresh one (a start-up, a quit, plug-in loading) runs in a child. The child
// is this very executable, hard-linked (or copied) into a copy of the
// program folder so that the application's folder is that copy, started with
// its own HOME and XDG folders. The child recognises its job from an
// environment variable before main() runs (see `childArguments`).
//
// Header-only so that tests and benchmarks share it without a library.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace krel::test {

// Copies every file below `from` into `to`, keeping the relative paths.
inline bool copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(path, target))
            return false;
    }
    return true;
}

// The running executable.
inline QString executablePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// A temporary folder holding a copy of a program folder with this executable
// placed in it under `executableName`, and a private home folder.
struct ProgramSandbox {
    ProgramSandbox(const QString& programDir, const QString& executableName,
                   const QString& parentDir = QString())
    {
        const QString parent = parentDir.isEmpty() ? QDir::tempPath() : parentDir;
        QDir().mkpath(parent);
        QTemporaryDir folder(parent + QStringLiteral("/sandbox-XXXXXX"));
        if (!folder.isValid())
            return;
        folder.setAutoRemove(false);
        root = folder.path();
        program = root + QStringLiteral("/program");
        home = root + QStringLiteral("/home");
        libraries = QFileInfo(programDir + QStringLiteral("/../lib")).absoluteFilePath();
        for (const char* sub : {"/.config", "/.local/share", "/.cache", "/.runtime"})
            QDir().mkpath(home + QLatin1String(sub));
        QFile::setPermissions(home + QStringLiteral("/.runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!copyTree(programDir, program))
            return;
        executable = program + QLatin1Char('/') + executableName;
        QFile::remove(executable);
        const QString self = executablePath();
        if (::link(QFile::encodeName(self).constData(), QFile::encodeName(executable).constData()) != 0
            && !QFile::copy(self, executable))
            return;
        valid = true;
    }

    ~ProgramSandbox()
    {
        if (!root.isEmpty())
            QDir(root).removeRecursively();
    }

    ProgramSandbox(const ProgramSandbox&) = delete;
    ProgramSandbox& operator=(const ProgramSandbox&) = delete;

    // The child's environment: the job variable, the private home and XDG
    // folders, the offscreen platform and the build's library folder.
    QProcessEnvironment environment(const QString& jobVariable, const QString& job) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(jobVariable, job);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/.runtime"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QString previous = env.value(QStringLiteral("LD_LIBRARY_PATH"));
        env.insert(QStringLiteral("LD_LIBRARY_PATH"),
                   previous.isEmpty() ? libraries : libraries + QLatin1Char(':') + previous);
        return env;
    }

    QString root;       // temporary folder holding everything
    QString program;    // the copy of the program folder
    QString executable; // this executable, placed in the copy
    QString home;       // HOME of the child
    QString libraries;  // the build's shared libraries
    bool valid = false;
};

// Child side: the command line of this process as argc/argv, read from
// /proc because a child that runs before main() has not been handed it.
// The storage lives for the rest of the process.
inline std::vector<char*>& childArguments()
{
    static std::string cmdline;
    static std::vector<char*> argv;
    if (!argv.empty())
        return argv;
    if (FILE* file = std::fopen("/proc/self/cmdline", "rb")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            cmdline.append(buffer, n);
        std::fclose(file);
    }
    for (size_t at = 0; at < cmdline.size();) {
        argv.push_back(&cmdline[at]);
        at = cmdline.find('\0', at);
        if (at == std::string::npos)
            break;
        ++at;
    }
    if (argv.empty()) {
        static char name[] = "child";
        argv.push_back(name);
    }
    argv.push_back(nullptr);
    return argv;
}

} // namespace krel::test
