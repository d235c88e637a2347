/*
 * Builds the start page and connects its buttons to the application. The constructor lays out the
 * update banner above a centred content block, which holds an optional recovery button, the action
 * tiles and the recent projects. Button callbacks look up KrelCore when clicked instead of storing
 * it, and the create and open tiles go through the command manager by command id. Later changes
 * pass through two slots: updateStatusChanged refreshes the banner, and clearProjects empties the
 * recent list.
 */
#include "studio/gui/start_widget.h"

#include "studio/commands/command_manager.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/core/qdrawing_utils.h"
#include "studio/core/scratch_manager.h"
#include "studio/core/update_checker.h"
#include "studio/document/project.h"
#include "studio/gui/quick_start_widget.h"
#include "studio/gui/start_button.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace krel {

// Holds the widgets that the accessors and slots need after construction. The pointers own
// nothing: Qt's parent widgets and layouts delete what they point to.
struct StartWidget::Impl {
    QWidget* banner = nullptr;
    QLabel* bannerLabel = nullptr;
    QPushButton* clear = nullptr;
    QVBoxLayout* recent = nullptr;
    QWidget* content = nullptr;
};

static void runStartCommand(const char* id)
{
    KrelCore* core = KrelCore::instance();
    // Without a core or a command manager the click does nothing.
    if (core && core::commands())
        core::commands()->executeCommand(QByteArray(id), {});
}

static StartButton* startPageButton(const char* picture, const QString& text, std::function<void()> callback,
                                    QWidget* parent)
{
    // A null picture path gives a null image, which StartButton draws as text alone. The text also
    // serves as the object name and as the key for StartWidget::button, so changing a label
    // changes both.
    auto* button = new StartButton(picture ? QImage(QString::fromLatin1(picture)) : QImage(), text,
                                   std::move(callback), parent);
    button->setObjectName(text);
    return button;
}

StartWidget::StartWidget(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>())
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    d->banner = new QWidget(this);
    d->banner->setFixedHeight(70);
    d->banner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    d->banner->setStyleSheet(QStringLiteral("background-color:#00AA00;"));
    auto* bannerRow = new QHBoxLayout(d->banner);
    d->bannerLabel = new QLabel(d->banner);
    QFont bannerFont = d->bannerLabel->font();
    bannerFont.setPixelSize(20);
    d->bannerLabel->setFont(bannerFont);
    bannerRow->addWidget(d->bannerLabel);
    bannerRow->addStretch();
    auto* updateNow = startPageButton(nullptr, QStringLiteral("Update Now"), [] {
        KrelCore* core = KrelCore::instance();
        if (core && core->updateChecker())
            core->updateChecker()->update();
    }, d->banner);
    // Dismissing just sets the checker's ignore flag; whether the banner shows is decided in
    // updateStatusChanged.
    auto* dismiss = startPageButton(nullptr, QStringLiteral("Dismiss"), [] {
        KrelCore* core = KrelCore::instance();
        if (core && core->updateChecker())
            core->updateChecker()->setIgnoreUpdate(true);
    }, d->banner);
    for (StartButton* button : {updateNow, dismiss}) {
        button->setMinimumSize(200, 40);
        button->setHighlightColor(Qt::white);
        bannerRow->addWidget(button);
    }
    layout->addWidget(d->banner);

    QSettings settings;
    settings.beginGroup(QStringLiteral("StartPanel"));
    // A missing key reads as false, so the walkthrough tile is shown by default.
    const bool hideWalkthrough = settings.value(QStringLiteral("hideWalkthrough"), false).toBool();
    settings.endGroup();

    d->content = new QWidget(this);
    // The height limit is 100 pixels larger when the content includes the walkthrough row.
    d->content->setMaximumSize(700, hideWalkthrough ? 700 : 800);
    auto* contentLayout = new QVBoxLayout(d->content);
    if (ScratchManager::recoveryFilesExist()) {
        auto* recover = startPageButton(nullptr, QStringLiteral("Recover"), [] {
            // The test short-circuits, so a missing core brings up the same alert as a restore
            // that failed.
            if (!KrelCore::instance() || !KrelCore::instance()->restoreProject())
                KrelCore::alert(QStringLiteral("The files could not be restored."), QString());
        }, d->content);
        recover->setTextColor(Qt::black);
        recover->setMaximumHeight(50);
        recover->setBackgroundColor(QColor(255, 220, 0));
        recover->setHighlightColor(QColor(255, 160, 0));
        contentLayout->addWidget(recover);
    }
    auto* grid = new QGridLayout;
    grid->setSpacing(20);
    // Counts the rows in use, so that the tiles close up when the walkthrough is hidden. With it,
    // the walkthrough takes row 0 across both columns, the two scene tiles row 1, and the project
    // tile and recent list row 2; without it, the last two rows become 0 and 1.
    int row = 0;
    if (!hideWalkthrough) {
        auto* walkthrough = startPageButton(":/resources/icons/footsteps.png", QStringLiteral("Walkthrough"), [] {
            // Created without a parent, so it is a window of its own and is not deleted along with
            // the start page.
            auto* quickStart = new QuickStartWidget;
            quickStart->show();
        }, d->content);
        walkthrough->setBackgroundColor(QColor(0, 150, 230));
        walkthrough->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        grid->addWidget(walkthrough, row++, 0, 1, 2);
    }
    auto* create = startPageButton(":/resources/icons/easel.png", QStringLiteral("Create Scene"),
                                   [] { runStartCommand("krel.plugin.command.library.create_scene"); }, d->content);
    auto* fromFile = startPageButton(":/resources/icons/file-to-canvas.png", QStringLiteral("Scene from File"),
                                     [] { runStartCommand("krel.plugin.command.library.create_raster_from_image"); },
                                     d->content);
    for (StartButton* button : {create, fromFile})
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(create, row, 0);
    // The increment belongs on the second tile of the row; on the first it would push this one a
    // row down.
    grid->addWidget(fromFile, row++, 1);
    auto* open = startPageButton(":/resources/icons/file-folder.png", QStringLiteral("Open Project"),
                                 [] { runStartCommand("krel.plugin.command.project.load_project"); }, d->content);
    grid->addWidget(open, row, 0);

    auto* recentArea = new QWidget(d->content);
    auto* recentColumn = new QVBoxLayout(recentArea);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("Recent Projects:"), recentArea));
    header->addStretch();
    d->clear = new QPushButton(QStringLiteral("Clear"), recentArea);
    d->clear->setFlat(true);
    d->clear->setStyleSheet(QStringLiteral("border: 0px solid 0;color:#aaaaaa;"));
    header->addWidget(d->clear);
    recentColumn->addLayout(header);
    // The entries have a layout of their own, apart from the header, so clearProjects can empty it
    // without touching the title or the Clear button.
    d->recent = new QVBoxLayout;
    const QVector<RecentProjectInfo> projects = Project::recentProjects();
    for (const RecentProjectInfo& info : projects)
        d->recent->addWidget(new RecentProjectButton(info, recentArea));
    if (projects.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("Empty"), recentArea);
        empty->setStyleSheet(QStringLiteral("color:#888888;"));
        d->recent->addWidget(empty);
    }
    recentColumn->addLayout(d->recent);
    recentColumn->addStretch();
    d->clear->setVisible(!projects.isEmpty());
    connect(d->clear, &QPushButton::clicked, this, &StartWidget::clearProjects);
    grid->addWidget(recentArea, row, 1);
    contentLayout->addLayout(grid);
    // Stretch 1 gives the content the height left below the fixed banner, and the alignment
    // centres it there once it reaches its maximum size.
    layout->addWidget(d->content, 1, Qt::AlignCenter);

    // The banner needs this first call, because the signal connected below only reports later
    // changes; until then its label has no text. With the page as receiver, Qt drops the
    // connection when the page is destroyed.
    updateStatusChanged();
    if (KrelCore* core = KrelCore::instance()) {
        if (core->updateChecker())
            connect(core->updateChecker(), &UpdateChecker::updateStatusChanged, this,
                    &StartWidget::updateStatusChanged);
    }
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
StartWidget::~StartWidget() = default;

QWidget* StartWidget::banner() const { return d->banner; }
QLabel* StartWidget::bannerLabel() const { return d->bannerLabel; }
QPushButton* StartWidget::clearButton() const { return d->clear; }
QVBoxLayout* StartWidget::recentLayout() const { return d->recent; }
QWidget* StartWidget::content() const { return d->content; }

StartButton* StartWidget::button(const QString& text) const
{
    // The button declares no meta-object of its own, so it is told apart
    // by its C++ type.
    for (FadeButton* each : findChildren<FadeButton*>()) {
        // The cast skips the RecentProjectButton children, which are FadeButtons too. The search
        // covers all descendants, including the buttons of a hidden banner. "Recover" or
        // "Walkthrough" gives null when that button was not built.
        auto* button = dynamic_cast<StartButton*>(each);
        if (button && button->text() == text)
            return button;
    }
    return nullptr;
}

void StartWidget::updateStatusChanged()
{
    KrelCore* core = KrelCore::instance();
    UpdateChecker* checker = core ? core->updateChecker() : nullptr;
    // A missing checker and an unknown version both give the text without a number; version "2.1"
    // gives "Update (2.1) is available".
    const QString version = checker ? checker->versionString() : QString();
    d->bannerLabel->setText(version.isEmpty() ? QStringLiteral("Update is available")
                                              : QStringLiteral("Update (") + version + QStringLiteral(") is available"));
    // The banner shows when there is a checker, it has found an update and the update is not
    // ignored.
    d->banner->setVisible(checker && checker->updateIsAvailable() && !checker->updateIsIgnored());
}

void StartWidget::clearProjects()
{
    // The stored list is cleared as well as the rows on the page; otherwise the next start page
    // would list the projects again.
    Project::clearRecentProjects();
    d->clear->hide();
    QDrawingUtils::clearLayout(d->recent);
}

} // namespace krel
