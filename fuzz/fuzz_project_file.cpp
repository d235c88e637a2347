// Feeds arbitrary bytes to the project readers. The first byte picks one:
// 0 a project file (".brv") read from disk, 1 a project record, 2 a scratch
// file record. Whatever is read is written back and dropped again.

#include "fuzz/fuzz_application.h"
#include "fuzz/fuzz_support.h"
#include "studio/core/scratch_file.h"
#include "studio/document/project.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Takes null for a project that did not load and keeps ownership with the caller. The written
// bytes are dropped: the point is that writing whatever was read completes.
void writeBack(krel::Project* project)
{
    if (!project)
        return;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << project;
    (void)project->isModifiedSinceSave();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Set up ahead of the size test, so even an empty input starts the application.
    krel::fuzz::application([](krel::KrelCore& core) { krel::fuzz::registerNodeAndGraph(core); });
    if (size < 1)
        return 0;
    const QByteArray bytes = krel::fuzz::payloadAfterSelector(data, size);
    // The remainder picks the reader, so 3 is a project file again, 4 a project record and 5 a
    // scratch file record.
    switch (data[0] % 3) {
    case 0: {
        // Static, so all runs in one process share the directory and each run overwrites the same
        // input.brv.
        static QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("input.brv"));
        {
            // The inner scope closes the file, which flushes it, before loadProject opens the
            // path. A failed or short write ends the run, so the loader never sees a truncated
            // input.
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return 0;
        }
        std::unique_ptr<krel::Project> project(krel::Project::loadProject(path));
        writeBack(project.get());
        break;
    }
    case 1: {
        QDataStream in(bytes);
        krel::Project* raw = nullptr;
        in >> raw;
        std::unique_ptr<krel::Project> project(raw);
        // A bad stream must come with a null project. Ownership is already held above, so a
        // project that did read is freed at the end of the case.
        if (in.status() != QDataStream::Ok && project)
            __builtin_trap();
        writeBack(project.get());
        break;
    }
    default: {
        QDataStream in(bytes);
        krel::ScratchFile* raw = nullptr;
        in >> raw;
        std::unique_ptr<krel::ScratchFile> file(raw);
        if (in.status() != QDataStream::Ok && file)
            __builtin_trap();
        // A null result without a stream error is simply skipped.
        if (file) {
            QByteArray again;
            QDataStream out(&again, QIODevice::WriteOnly);
            out << file.get();
        }
        break;
    }
    }
    return 0;
}
