#pragma once
// Reveals files in the platform's file browser.

#include <QObject>
#include <QString>
#include <QUrl>

namespace krel {

class FileManager : public QObject
{
    Q_OBJECT
public:
    FileManager();
    ~FileManager() override;

    void init() {}

    // Opens the folder that holds the file. The path only ever travels as a
    // URL argument, never inside script or command text.
    static void showInFileSystem(const QString& path);
    // The folder URL that showInFileSystem opens for a path; empty when the
    // file does not exist.
    static QUrl folderUrlFor(const QString& path);
};

} // namespace krel
