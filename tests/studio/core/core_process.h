#pragma once
// Runs application-object scenarios in child processes.
//
// The application object is the process's QApplication, and a test process
// already has one, so each scenario runs in a fresh process: the test
// executable is placed (hard-linked or copied) into a private copy of the
// program folder and started there with its own HOME and XDG folders. The
// child recognises the scenario from its environment before main() runs,
// performs it and exits with the number of failed checks.

#include "support/child_process.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace krel::test {

// A private program folder, home folder and application-data path.
struct CoreSandbox : ProgramSandbox {
    CoreSandbox();

    QString appData;  // the child's application-data folder
    QString config;   // the child's platform settings file
};

struct ScenarioResult {
    int exitCode = -1;
    QString output; // stdout and stderr of the child
};

ScenarioResult runScenario(const CoreSandbox& sandbox, const QString& name,
                           const QStringList& arguments = {});

// Child side: every scenario is a plain function (no static state, so it
// may run before the test program's own static objects exist), listed in
// the table of core_process.cpp.
using ScenarioFunction = int (*)(int& argc, char** argv);

} // namespace krel::test
