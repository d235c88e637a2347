#pragma once
// The about window: the application and each loaded plug-in with its
// version, description, credits and licence texts. It stands alone
// (no parent) and deletes itself when closed.
//
// Threading: GUI thread only.

#include <QWidget>

#include <memory>

class QItemSelection;
class QTreeView;

namespace krel {

struct AboutData;
class AboutModel;

class AboutWindow : public QWidget
{
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);
    // Shows the given model instead of the running application's; the
    // window takes it.
    explicit AboutWindow(AboutModel* model, QWidget* parent = nullptr);
    ~AboutWindow() override;

    QTreeView* tree() const;
    AboutModel* model() const;
    // The right-hand side, where the selected entry's page is shown.
    QWidget* content() const;

    // The application's fixed credit line, followed by the year.
    static QString creditText();

private slots:
    void treeSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

private:
    void build(AboutModel* model);
    void loadAbout(AboutData* node);
    void loadText(const QString& path);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
