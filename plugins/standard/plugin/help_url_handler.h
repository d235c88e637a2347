#pragma once
// Opens a help link that no open help panel took in a help panel of its
// own window. Only the program's own pages are shown: compiled resources
// and files inside the program's or a plug-in's "help" folder. Any other
// address is declined and logged, never fetched nor handed to another
// program.

#include <QStringList>
#include <QUrl>

namespace krel::standard {

// True when the address is a help page the handler may show: a `qrc:`
// address, or a `file:` address inside one of `helpFolders`.
bool isShowableHelpUrl(const QUrl& url, const QStringList& helpFolders);

// The program's help folder and every loaded plug-in's.
QStringList helpFolders();

bool showHelpUrl(const QUrl& url);

} // namespace krel::standard
