#pragma once
// The thin wrapper around the platform's update framework.
//
// This build has no update framework: `SparkleAutoUpdater` is a stand-in
// that keeps the framework's three preferences (automatic checks,
// automatic downloads, check interval) in one process-wide record, kept
// between runs in the platform settings store as the framework keeps its
// own, and never touches the network. Checks are counted so that callers
// can be observed.

#include <QString>

#include <functional>

class AutoUpdater
{
public:
    virtual ~AutoUpdater() = default;
    virtual void checkForUpdates() = 0;
    virtual void backgroundCheckForUpdates() = 0;
};

class SparkleAutoUpdater : public AutoUpdater
{
public:
    explicit SparkleAutoUpdater(const QString& feedUrl);
    ~SparkleAutoUpdater() override;

    // A check the user asked for; the automatic flags stay as they were.
    void checkForUpdates() override;
    void backgroundCheckForUpdates() override;

    bool isAutomaticCheckForUpdates() const;
    void setIsAutomaticCheckForUpdates(bool on);
    bool isAutomaticDownloadUpdates() const;
    void setIsAutomaticDownloadUpdates(bool on);
    double updateCheckInterval() const;
    void setUpdateCheckInterval(double seconds);

    QString feedUrl() const;

    // What the stand-in framework was asked to do so far in this process.
    static int userCheckCount();
    static int backgroundCheckCount();
    // Lets go of the process-wide preferences, so that the next question
    // reads them from the store as a new run would (tests).
    static void forgetPreferences();

    // The feed that the program's updater is given.
    static QString defaultFeedUrl();

    // What the framework shows for a check the user asked for. The
    // stand-in has no update service to ask, so the program installs a
    // window that says so; without one (no interface, tests) such a check
    // shows nothing. An empty function takes it out again.
    using UserCheckInterface = std::function<void()>;
    static void installUserCheckInterface(const UserCheckInterface& show);
};

// Loads the platform's application environment for the program's run;
// nothing needs loading on this platform.
class CocoaInitializer
{
public:
    CocoaInitializer() = default;
    ~CocoaInitializer() = default;
    CocoaInitializer(const CocoaInitializer&) = delete;
    CocoaInitializer& operator=(const CocoaInitializer&) = delete;
};
