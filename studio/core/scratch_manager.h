#pragma once
// The scratch files of one project: which files exist, the autosave pass and
// the scratch index that travels inside project files.
//
// Scaffolding (least version): the tables, the lookup, the autosave pass
// over node files and the index exist; the project scratch file, the cache
// files, the per-process folder and crash recovery are still to come.
//
// Threading: GUI thread only.

#include <QDataStream>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <memory>

namespace krel {

class Project;
class ScratchFile;

class ScratchManager : public QObject
{
    Q_OBJECT
public:
    explicit ScratchManager(Project* project, bool restoring = false);
    // Empties the tables; the files belong to their holders.
    ~ScratchManager() override;

    // The manager of the open project, which new scratch files join; set by
    // the project when it becomes the open one.
    static ScratchManager* current();
    static void setCurrent(ScratchManager* manager);

    // The scratch folder: the setting "krel.settings.scratch"; when it is
    // missing or empty, the "scratch" folder of the application-data folder.
    static QString scratchPath();

    // The autosave interval in milliseconds for the value of
    // "krel.settings.scratch_save_frequency" (minutes). A missing or
    // unreadable value means 3 minutes and the interval is never below one
    // minute, so autosaving can never spin on an idle event loop.
    static int autosaveIntervalMs(const QVariant& minutes)
    {
        bool ok = false;
        double value = minutes.isValid() ? minutes.toDouble(&ok) : 0.0;
        if (!ok || std::isnan(value))
            value = 3;
        // Bounded above so that the product stays within a timer's range.
        value = std::clamp(value, 1.0, 24.0 * 60.0);
        return int(value) * 60000;
    }

    // Removes the scratch files from the scratch folder: only files named
    // like scratch files ("{id}.node", ".cache", ".project", ".tmp"), so that
    // anything else a person keeps there survives.
    static void clearScratchFiles();
    static bool isScratchFileName(const QString& name);

    Project* project() const;
    // Makes sure the scratch folder exists.
    void init();

    // The autosave pass: every loaded file that changed since its last save
    // is written.
    void saveToScratch();
    // The file the project's own form is autosaved to; made by `init`.
    ScratchFile* projectScratchFile() const;
    ScratchFile* findScratchFile(const QUuid& id, int type) const;
    void addScratchFile(ScratchFile* file);
    void removeScratchFile(ScratchFile* file);
    QHash<QUuid, ScratchFile*> scratchFiles() const;

    // The scratch index: the node table, then the cache table, each in the
    // QHash stream form with entries in key order, so equal projects give
    // equal bytes.
    void writeToStream(QDataStream& stream) const;
    // Reads an index written in any order. False (stream status not Ok) for
    // a damaged index; the files read so far stay in the tables.
    bool readFromStream(QDataStream& stream);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
