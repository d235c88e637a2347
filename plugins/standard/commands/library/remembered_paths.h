#pragma once
// The folders the library's file dialogs start in, kept in the platform
// settings store under the group "app": "importpath" (shared by every
// import) and "exportpath". Each defaults to the user's home folder and
// becomes the folder of the last chosen file.
//
// GUI thread only.

#include <QString>

namespace krel::standard {

struct RememberedPaths
{
    static const QString ImportKey;
    static const QString ExportKey;

    // The remembered folder of the key, else the home folder.
    static QString folder(const QString& key);
    // Remembers the folder of the chosen file under the key.
    static void rememberFolderOf(const QString& key, const QString& file);
};

} // namespace krel::standard
