/*
 * Shows a tree of entries on the left and, on the right, one page for the selected entry. Both
 * constructors end in build(), which connects the tree's selection to treeSelectionChanged(); from
 * then on a selection change replaces the page. An entry with a path gets the text of that file,
 * an entry without one a form with name, version and credits. The widgets and the model belong to
 * Qt's parent tree, so Impl holds plain pointers to them.
 */
#include "studio/gui/about_window.h"

#include "studio/core/qdrawing_utils.h"
#include "studio/gui/about_model.h"
#include "studio/plugins/iplugin.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSplitter>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace krel {

struct AboutWindow::Impl {
    AboutModel* model = nullptr;
    QTreeView* tree = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* contentLayout = nullptr;
};

AboutWindow::AboutWindow(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>())
{
    build(new AboutModel(this));
}

AboutWindow::AboutWindow(AboutModel* model, QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>())
{
    build(model ? model : new AboutModel(this));
}

AboutWindow::~AboutWindow() = default;

void AboutWindow::build(AboutModel* model)
{
    d->model = model;
    // Makes the window the model's parent, so the two go together, including a model passed in by
    // the caller.
    model->setParent(this);
    setWindowTitle(QStringLiteral("About"));
    setMinimumSize(600, 400);
    // Closing deletes the window, so it has to live on the heap, and a pointer kept by the caller
    // dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QHBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter);
    d->tree = new QTreeView(splitter);
    d->tree->setModel(model);
    d->content = new QWidget(splitter);
    d->contentLayout = new QVBoxLayout(d->content);
    splitter->addWidget(d->tree);
    splitter->addWidget(d->content);
    // The selection model belongs to the model set above, so setModel() has to come first. The
    // connection precedes the select() below so that the first row's page is loaded by this slot
    // too.
    connect(d->tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AboutWindow::treeSelectionChanged);
    d->tree->selectionModel()->select(model->index(0, 0), QItemSelectionModel::ClearAndSelect);
}

QTreeView* AboutWindow::tree() const
{
    return d->tree;
}

AboutModel* AboutWindow::model() const
{
    return d->model;
}

QWidget* AboutWindow::content() const
{
    return d->content;
}

QString AboutWindow::creditText()
{
    // The markup makes QTextEdit::setText() treat the string as rich text; the year is read at
    // each call.
    return QStringLiteral("Brevancor is written by its contributors, with thanks to the authors of Qt, "
                          "Anti-Grain Geometry and the Raleway typeface.<br><br>&copy; ")
        + QDate::currentDate().toString(QStringLiteral("yyyy"));
}

void AboutWindow::treeSelectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    QDrawingUtils::clearLayout(d->contentLayout);
    // Deselecting without a new choice ends here, after the layout has been cleared.
    if (selected.indexes().isEmpty())
        return;
    AboutData* node = d->model->dataForIndex(selected.indexes().first());
    if (!node)
        return;
    if (node->path.isEmpty())
        loadAbout(node);
    else
        loadText(node->path);
}

void AboutWindow::loadAbout(AboutData* node)
{
    auto* page = new QWidget(d->content);
    auto* form = new QFormLayout(page);
    auto* credits = new QTextEdit(page);
    credits->setReadOnly(true);
    if (node->plugin) {
        form->addRow(QStringLiteral("Name"), new QLabel(node->name, page));
        form->addRow(QStringLiteral("Version"), new QLabel(node->plugin->version().toString(), page));
        form->addRow(QStringLiteral("Description"), new QLabel(node->plugin->description(), page));
        credits->setText(node->plugin->credits().toString());
    } else {
        form->addRow(QStringLiteral("Name"), new QLabel(QCoreApplication::applicationName(), page));
        form->addRow(QStringLiteral("Version"), new QLabel(QCoreApplication::applicationVersion(), page));
        credits->setText(creditText());
    }
    form->addRow(QStringLiteral("Credits"), credits);
    d->contentLayout->addWidget(page);
}

void AboutWindow::loadText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        d->contentLayout->addWidget(new QLabel(QStringLiteral("Unable to load file: ") + path, d->content));
        return;
    }
    QByteArray bytes = file.readAll();
    // Keeps only what precedes the first zero byte: for the bytes M, I, T, 0, x the index is 3 and
    // three bytes stay. Latin-1 then maps each byte to one character, so no input fails to decode.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    auto* text = new QTextEdit(d->content);
    text->setReadOnly(true);
    text->setText(QString::fromLatin1(bytes));
    d->contentLayout->addWidget(text);
}

} // namespace krel
