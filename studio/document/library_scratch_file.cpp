/*
 * Lets a single library be written to and read back from a scratch file, keeping track of whether
 * the library must be deleted with it.
 */
#include "studio/document/library_scratch_file.h"

#include "studio/document/library.h"

namespace krel {

namespace {
[[maybe_unused]] const bool kLibraryFilesInstalled =
    ScratchFile::installKind(ScratchFile::LibraryFile, []() -> ScratchFile* { return new LibraryScratchFile(); });
} // namespace

LibraryScratchFile::LibraryScratchFile() : ScratchFile(QUuid(), LibraryFile, false) {}

LibraryScratchFile::LibraryScratchFile(Library* library) : ScratchFile(QUuid(), LibraryFile, true), m_library(library)
{
    saveToDisk();
}

LibraryScratchFile::~LibraryScratchFile()
{
    if (m_ownsLibrary)
        delete m_library;
}

void LibraryScratchFile::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    Q_UNUSED(version)
    auto* library = new Library(nullptr);
    // The stream gets a second pointer, so that library still names the new object for the delete
    // below. The library held so far is replaced only after a complete read.
    Library* reading = library;
    stream >> reading;
    if (stream.status() != QDataStream::Ok) {
        delete library;
        return;
    }
    if (m_ownsLibrary)
        delete m_library;
    m_library = library;
    m_ownsLibrary = true;
}

void LibraryScratchFile::writeToStream(QDataStream& stream)
{
    stream << m_library;
}

} // namespace krel
