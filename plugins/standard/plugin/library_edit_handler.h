#pragma once
// The library's fallback editor for pattern, colour and gradient items: a
// modeless dialog over the main window whose every change is written into
// the item at once. Other kinds are declined.

namespace krel {
class LibraryItem;
} // namespace krel

namespace krel::standard {

// True when a dialog was opened for the item.
bool editLibraryItem(LibraryItem* item);

} // namespace krel::standard
