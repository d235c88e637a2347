// The project library: exporting and importing a library file of 10,000
// colour swatches in 100 folders (throughput in bytes of file per second),
// and adding that tree to a library's root, which registers every item and
// announces each with event 115.

#include "bench/studio/bench_application.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/value_items.h"
#include "studio/parameters/event_code.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

namespace bench_library {

// Times a tree of folders and colour swatches on its way out to a file, back in from it, and into
// a library in memory. The benchmarks build the same tree through makeFolders, and the import and
// add runs check that all of its items turned up. Setup and clearing are kept out of the timing
// where they would repeat in each iteration.
void prepare()
{
    krel::bench::ensureApplication();
}

// 100 folders of 100 swatches each.
QList<krel::LibraryItem*> makeFolders()
{
    QList<krel::LibraryItem*> folders;
    for (int f = 0; f < 100; ++f) {
        auto* folder = new krel::FolderItem(QStringLiteral("Folder %1").arg(f), krel::FolderItem::TypeId);
        for (int c = 0; c < 100; ++c) {
            // The position in the tree sets the first two components, so no two swatches are
            // alike: swatch 50 of folder 25 gets 0.5 and 0.25.
            krel::Color colour(c / 100.0, f / 100.0, 0.5, 0.0, 1.0);
            folder->addChild(new krel::ColorItem(colour, QStringLiteral("Swatch %1").arg(c)));
        }
        folders.append(folder);
    }
    return folders;
}

void BM_ExportLibraryFile(benchmark::State& state)
{
    prepare();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("swatches.brvlib"));
    const QList<krel::LibraryItem*> folders = makeFolders();
    krel::Library library(nullptr);
    for (auto _ : state) {
        if (!library.exportItems(folders, path))
            state.SkipWithError("export failed");
    }
    // Read after the loop, because the file exists only once an export has run; each iteration
    // writes to the same path.
    const qint64 size = QFileInfo(path).size();
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["file_bytes"] = double(size);
    // Exporting leaves the folders with the caller, so they are deleted here.
    qDeleteAll(folders);
}
BENCHMARK(BM_ExportLibraryFile)->Unit(benchmark::kMillisecond);

void BM_ImportLibraryFile(benchmark::State& state)
{
    prepare();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("swatches.brvlib"));
    {
        // The writer and its folders are gone before timing starts, so the import has only the
        // file to work from.
        const QList<krel::LibraryItem*> folders = makeFolders();
        krel::Library writer(nullptr);
        writer.exportItems(folders, path);
        qDeleteAll(folders);
    }
    for (auto _ : state) {
        krel::Library library(nullptr);
        library.importItems(path, nullptr);
        // The sum is 10,101: the 100 folders, their 10,000 swatches and one item more than was
        // exported.
        if (library.size() != 1 + 100 + 100 * 100)
            state.SkipWithError("import incomplete");
        state.PauseTiming();
        library.clearLibrary();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_ImportLibraryFile)->Unit(benchmark::kMillisecond);

// Counts by event code alone and ignores the arguments; other events add nothing.
struct Counter : krel::IEventListener {
    int added = 0;
    void receiveEvent(int code, void*, void*, void*) override { added += code == krel::LibraryItemAdded ? 1 : 0; }
};

void BM_AddTreeToRoot(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        state.PauseTiming();
        // Built anew for each iteration, since the previous tree went into a library that has been
        // cleared.
        auto* top = new krel::FolderItem(QStringLiteral("Swatches"), krel::FolderItem::TypeId);
        for (krel::LibraryItem* folder : makeFolders())
            top->addChild(folder);
        krel::Library library(nullptr);
        Counter counter;
        library.addEventListener(&counter, "bench");
        state.ResumeTiming();
        library.addItem(top, nullptr);
        state.PauseTiming();
        // Here the 1 stands for the "Swatches" folder on top, which is announced along with
        // everything below it.
        if (counter.added != 1 + 100 + 100 * 100)
            state.SkipWithError("not every item was announced");
        // The listener is removed first because counter is declared after library and destroyed
        // before it, which would leave the library pointing at a dead object.
        library.removeEventListener(&counter);
        library.clearLibrary();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (1 + 100 + 100 * 100));
}
BENCHMARK(BM_AddTreeToRoot)->Unit(benchmark::kMillisecond);

} // namespace bench_library
