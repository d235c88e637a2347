#pragma once
// Finishing a file written through QSaveFile.
//
// QSaveFile keeps small writes in its buffer and hands them to the disk only
// when it is committed; a failure of that last write (a full disk, a
// file-size limit) is not one that commit() sees, and the cut-short file
// would replace the old one. Every save goes through here instead.
//
// Any thread, one file per call.

class QSaveFile;

namespace krel {

// Writes out what is still buffered, and replaces the target only when the
// file took everything written to it. A write that bypassed the buffer can
// be cut short without an error: callers compare what `write` answers (a
// QDataStream does so itself and sets its status). On any failure the writing is
// cancelled, so the old file (or none) stays where it was. Answers whether
// the target now holds the new file.
bool commitSaveFile(QSaveFile& file);

} // namespace krel
