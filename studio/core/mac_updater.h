#pragma once
// The platform updater that drives the update framework through its
// wrapper; the framework shows its own windows, so availability and
// ignoring are not tracked here.

#include "studio/core/abstract_updater.h"

#include <memory>

class SparkleAutoUpdater;

namespace krel {

class MacUpdater : public AbstractUpdater
{
    Q_OBJECT
public:
    explicit MacUpdater(QObject* parent = nullptr);
    ~MacUpdater() override;

    void init() override;
    void update() override;
    bool supportsBackgroundDownload() const override { return true; }
    bool allowBackgroundDownload() const override;
    void setAllowBackgroundDownload(bool allow) override;
    void setUpdateFrequency(krel::AbstractUpdater::UpdateFrequency frequency) override;

    SparkleAutoUpdater* autoUpdater() const;

private:
    std::unique_ptr<SparkleAutoUpdater> m_updater;
};

} // namespace krel
