#pragma once
// The scratch file of one library.
//
// Threading: GUI thread only.

#include "studio/core/scratch_file.h"

namespace krel {

class Library;

// One library, as its library record without an id or kind; named with the
// default extension "tmp". A library it was made for belongs to whoever made
// it; one it read is its own.
class LibraryScratchFile : public ScratchFile
{
public:
    LibraryScratchFile();
    // Writes the library to disk at once.
    explicit LibraryScratchFile(Library* library);
    ~LibraryScratchFile() override;

    // The library lives in memory with its owner; there is nothing to page.
    void loadIntoMemory() override {}
    void unloadFromMemory() override {}
    // Reads a library record into a library of the file's own: a file made
    // by the record reader holds none to read into.
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    Library* library() const { return m_library; }

private:
    Library* m_library = nullptr;
    bool m_ownsLibrary = false;
};

} // namespace krel
