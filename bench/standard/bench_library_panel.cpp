// The library panel: opening a project whose library holds 10,000 colours
// in 100 folders, half of them unfolded (the model's reset with the
// panel's expansion restore and the view's collapse pass), beside the same
// rows in a QStandardItemModel reset and expanded in a plain QTreeView; and
// pasting 1,000 copied items into that library (records read, ids made
// unique, items adopted by a folder).

#include "bench/studio/bench_application.h"

#include "plugins/standard/commands/library/paste_item.h"
#include "plugins/standard/library/library_model.h"
#include "plugins/standard/library/library_panel.h"
#include "plugins/standard/library/library_tree_view.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"

#include <QDataStream>
#include <QStandardItemModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace krel {
using namespace krel::standard;
namespace bench_library_panel {

// The smoke run stops at 1,000 items: the large library takes long under
// the sanitizers.
int itemCount(const benchmark::State& state)
{
    return bench::isSmokeRun() ? std::min(int(state.range(0)), 1000) : int(state.range(0));
}

constexpr int kFolders = 100;

// A project of `count` colours spread over 100 folders; every other
// folder is unfolded.
std::unique_ptr<Project> filledProject(int count)
{
    std::unique_ptr<Project> project(new Project(false));
    Library* library = project->library();
    QList<FolderItem*> folders;
    for (int f = 0; f < kFolders; ++f) {
        auto* folder = new FolderItem();
        folder->setName(QStringLiteral("Folder %1").arg(f));
        library->addItem(folder, nullptr);
        if (f % 2 == 0)
            folder->unfold();
        folders.append(folder);
    }
    Color color;
    color.fromQColor(QColor(90, 120, 200));
    for (int i = 0; i < count; ++i)
        library->addItem(new ColorItem(color, QStringLiteral("Colour %1").arg(i)), folders.at(i % kFolders));
    return project;
}

void BM_LibraryPanelOpenProject(benchmark::State& state)
{
    bench::ensureApplication();
    std::unique_ptr<Project> project = filledProject(itemCount(state));
    Project::setCurrent(project.get());
    LibraryPanel panel;
    panel.resize(400, 600);
    for (auto _ : state) {
        panel.model()->projectClosed(project.get());
        panel.model()->projectOpened(project.get());
        benchmark::DoNotOptimize(panel.tree()->isExpanded(panel.model()->index(0, 0)));
    }
    panel.model()->projectClosed(project.get());
    Project::setCurrent(nullptr);
    state.SetItemsProcessed(state.iterations() * itemCount(state));
}
BENCHMARK(BM_LibraryPanelOpenProject)->Arg(10000)->Unit(benchmark::kMillisecond);

// The peer: the same rows in a QStandardItemModel, reset under a
// QTreeView with every other folder expanded.
void BM_PlainTreeOpenProject(benchmark::State& state)
{
    bench::ensureApplication();
    const int count = itemCount(state);
    QStandardItemModel items;
    items.setColumnCount(3);
    QList<QStandardItem*> folders;
    for (int f = 0; f < kFolders; ++f) {
        folders.append(new QStandardItem(QStringLiteral("Folder %1").arg(f)));
        items.appendRow(folders.last());
    }
    for (int i = 0; i < count; ++i)
        folders.at(i % kFolders)->appendRow(new QStandardItem(QStringLiteral("Colour %1").arg(i)));
    QTreeView tree;
    tree.resize(400, 600);
    for (auto _ : state) {
        tree.setModel(nullptr);
        tree.setModel(&items);
        tree.setUpdatesEnabled(false);
        for (int f = 0; f < kFolders; f += 2)
            tree.expand(items.index(f, 0));
        tree.setUpdatesEnabled(true);
        benchmark::DoNotOptimize(tree.isExpanded(items.index(0, 0)));
    }
    tree.setModel(nullptr);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PlainTreeOpenProject)->Arg(10000)->Unit(benchmark::kMillisecond);

// 1,000 colours of the library copied (their records, as the copy command
// writes them) and pasted into it: every id clashes and is renewed.
void BM_LibraryPasteItems(benchmark::State& state)
{
    bench::ensureApplication();
    std::unique_ptr<Project> project = filledProject(itemCount(state));
    Library* library = project->library();
    auto* target = static_cast<FolderItem*>(library->rootFolder()->childAtIndex(0));
    const int pasted = std::min(1000, itemCount(state));
    QByteArray bytes;
    {
        QList<LibraryItem*> all;
        library->rootFolder()->gatherAncestors(&all, [](LibraryItem* item) { return !item->isFolder(); });
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint32(pasted);
        for (int i = 0; i < pasted; ++i)
            out << all.at(i);
    }
    for (auto _ : state) {
        const QList<LibraryItem*> items = PasteItem::readClipboardItems(bytes);
        PasteItem::makeIdsUnique(items, library);
        target->addChildren(items);
        state.PauseTiming();
        for (LibraryItem* item : items)
            target->deleteChild(item);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * pasted);
}
BENCHMARK(BM_LibraryPasteItems)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace bench_library_panel
} // namespace krel
