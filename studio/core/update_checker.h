#pragma once
// What the rest of the application talks to about updates: it follows the
// two update settings and forwards to the platform updater.

#include <QByteArray>
#include <QObject>
#include <QVariant>

#include <memory>

namespace krel {

class AbstractUpdater;

class UpdateChecker : public QObject
{
    Q_OBJECT
public:
    UpdateChecker();
    ~UpdateChecker() override;

    void init();

    bool updateIsAvailable() const;
    bool updateIsIgnored() const;
    QString versionString() const;
    bool supportsBackgroundDownload() const;
    bool allowBackgroundDownload() const;
    void setAllowBackgroundDownload(bool allow);
    void update();
    void setIgnoreUpdate(bool ignore);

    AbstractUpdater* updater() const;

signals:
    void updateStatusChanged();

public slots:
    void settingsValueChanged(const QByteArray& key, const QVariant& value);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
