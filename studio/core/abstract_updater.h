#pragma once
// The interface of a platform updater that the update checker drives.

#include <QObject>
#include <QString>

namespace krel {

class AbstractUpdater : public QObject
{
    Q_OBJECT
public:
    enum UpdateFrequency { Daily = 0, Weekly = 1, Monthly = 2, Never = 3 };

    explicit AbstractUpdater(QObject* parent = nullptr) : QObject(parent) {}
    ~AbstractUpdater() override = default;

    // Seconds between automatic checks for a frequency (0 for values
    // outside the table).
    static double intervalForFrequency(int frequency)
    {
        switch (frequency) {
        case Daily:
            return 3600;
        case Weekly:
            return 604800;
        case Monthly:
            return 2678400;
        default:
            return 0;
        }
    }

public slots:
    virtual void init() {}
    virtual bool updateIsAvailable() const { return false; }
    virtual bool updateIsIgnored() const { return true; }
    virtual void update() = 0;
    virtual bool supportsBackgroundDownload() const { return false; }
    virtual bool allowBackgroundDownload() const { return false; }
    virtual void setAllowBackgroundDownload(bool) {}
    virtual void setIgnoreUpdate(bool) {}
    virtual void setUpdateFrequency(krel::AbstractUpdater::UpdateFrequency) {}
    virtual QString versionString() const { return QString(); }
};

} // namespace krel
