/*
 * Reads and writes the dialogs' start folders through a QSettings object opened for each call, so
 * nothing is cached between calls.
 */
#include "plugins/standard/commands/library/remembered_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace krel::standard {

const QString RememberedPaths::ImportKey = QStringLiteral("importpath");
const QString RememberedPaths::ExportKey = QStringLiteral("exportpath");

QString RememberedPaths::folder(const QString& key)
{
    QSettings store;
    store.beginGroup(QStringLiteral("app"));
    return store.value(key, QDir::homePath()).toString();
}

void RememberedPaths::rememberFolderOf(const QString& key, const QString& file)
{
    QSettings store;
    store.beginGroup(QStringLiteral("app"));
    // Only the folder part is kept: "/home/a/set.brvlib" is stored as "/home/a".
    store.setValue(key, QFileInfo(file).path());
}

} // namespace krel::standard
