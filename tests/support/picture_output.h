#pragma once
// Where a failing picture comparison leaves the picture it got.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <string>

namespace krel::test {

// Beside the test's XML report when there is one (the folder every test
// executable of a run shares), else the temporary folder.
inline QString pictureOutputDirectory()
{
    const std::string output = ::testing::GTEST_FLAG(output);
    const std::string prefix = "xml:";
    if (output.rfind(prefix, 0) == 0) {
        const QFileInfo report(QString::fromStdString(output.substr(prefix.size())));
        if (report.absoluteDir().exists())
            return report.absolutePath();
    }
    return QDir::tempPath();
}

// The file for the picture `name` got: named after the picture, the test
// and the process, so that test processes running side by side never
// write, read back or remove one another's picture.
inline QString actualPicturePath(const QString& name)
{
    QString test = QStringLiteral("no-test");
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info())
        test = QString::fromStdString(std::string(info->test_suite_name()) + '.' + info->name());
    test.replace(QLatin1Char('/'), QLatin1Char('-'));
    return pictureOutputDirectory() + QLatin1Char('/') + name + QLatin1Char('.') + test + QLatin1Char('.')
           + QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".actual.png");
}

} // namespace krel::test
