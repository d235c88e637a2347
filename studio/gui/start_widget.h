#pragma once
// The start page: create a scene, make a scene from an image file, open a
// project or a recent one, recover the scratch files of an earlier run,
// follow the quick-start walkthrough, and the banner of an available
// update. It reads the recent projects, the recovery state and whether the
// walkthrough was seen once, when built; only the banner follows later
// changes. It deletes itself when closed.
//
// Threading: GUI thread only.

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace krel {

class StartButton;

class StartWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StartWidget(QWidget* parent = nullptr);
    ~StartWidget() override;

    QWidget* banner() const;
    QLabel* bannerLabel() const;
    QPushButton* clearButton() const;
    QVBoxLayout* recentLayout() const;
    // The content area below the banner.
    QWidget* content() const;
    // The button of that text, or null.
    StartButton* button(const QString& text) const;

public slots:
    void updateStatusChanged();
    void clearProjects();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
