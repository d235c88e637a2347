/*
 * Puts a dimmed window over one screen, with a search field above a scrolling list of rows, and
 * turns the picked row into a new node or a command run. Each edit of the field throws the rows
 * away and builds new ones from the plugin registry. The arrow keys move one active mark along the
 * rows, and Return acts on the marked one, puts its id at the head of the stored recent list and
 * closes the window. `m_results` and `m_active` point at the widgets that `m_rows` lays out, so
 * the three have to change together.
 */
#include "studio/widgets/quick_search.h"

#include "studio/commands/command_manager.h"
#include "studio/core/core.h"
#include "studio/core/qdrawing_utils.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/node.h"
#include "studio/plugins/plugin_factory.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>

namespace krel {

QuickSearchResult::QuickSearchResult(const QString& name, const QString& term, const QByteArray& id, ResultType type,
                                     QWidget* parent)
    : QWidget(parent), m_id(id), m_type(type)
{
    // Equal maximum and minimum heights pin a row at 36 pixels, while its width may grow from 100.
    setMaximumHeight(36);
    setMinimumSize(100, 36);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::RichText);
    m_label->setText(highlighted(name, term));
    layout->addWidget(m_label);
    layout->addStretch();
    layout->addWidget(new QLabel(type == CommandResult ? QStringLiteral("Command") : QStringLiteral("Node"), this));
}

QuickSearchResult::QuickSearchResult(const NodeInformation& info, const QString& term, QWidget* parent)
    : QuickSearchResult(info.title, term, info.id, NodeResult, parent)
{
    // The delegated constructor takes no full record, so it is stored here; a row built from a
    // plain name keeps a default `m_info`.
    m_info = info;
}

// Wraps the first match only and cuts it out of the name itself, so the name keeps its own
// capitals. With "Gaussian Blur" and the term "blur", `at` is 9 and the four letters "Blur" turn
// red. A term that is not found leaves the name unchanged.
QString QuickSearchResult::highlighted(const QString& name, const QString& term)
{
    const int at = name.indexOf(term, 0, Qt::CaseInsensitive);
    if (at < 0)
        return name;
    return name.left(at) + QStringLiteral("<font color='red'>") + name.mid(at, term.size()) +
           QStringLiteral("</font>") + name.mid(at + term.size());
}

QString QuickSearchResult::labelText() const
{
    return m_label->text();
}

void QuickSearchResult::setIsActive(bool active)
{
    // Leaving early saves a repaint when the state stays the same.
    if (active == m_active)
        return;
    m_active = active;
    update();
}

QSize QuickSearchResult::sizeHint() const
{
    return QSize(100, 36);
}

void QuickSearchResult::enterEvent(QEvent* event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void QuickSearchResult::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

void QuickSearchResult::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The active colour wins over the hover colour, so a row that is both shows red. Both are
    // translucent and lie under the child labels.
    if (m_active)
        painter.fillRect(event->rect(), QColor(255, 0, 0, 150));
    else if (m_hovered)
        painter.fillRect(event->rect(), QColor(255, 255, 0, 150));
}

// The overlay is always a window of its own, whatever parent is offered.
QuickSearch::QuickSearch(QWidget* parent) : QWidget(nullptr)
{
    Q_UNUSED(parent)
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);

    // With no screen under the cursor (it may sit in a gap between
    // screens) the primary screen takes the overlay.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect geometry = screen->geometry();
        move(geometry.topLeft());
        // Kept because `sizeHint()` and `paintEvent()` work from this size later; it stays invalid
        // when there is no screen at all.
        m_screenSize = geometry.size();
        resize(m_screenSize);
    }

    core::setKeyboardOverride(true);
    // Fields switch the override off when they lose the focus; the overlay
    // keeps it on however the focus moves.
    m_focusHold = connect(qApp, &QApplication::focusChanged, this, [] { core::setKeyboardOverride(true); });

    auto* panel = new QWidget(this);
    panel->setMaximumSize(600, 800);
    auto* column = new QVBoxLayout;
    // Stretches on all four sides keep the panel in the middle of the screen, at no more than 600
    // by 800 pixels.
    column->addStretch();
    column->addWidget(panel);
    column->addStretch();
    auto* outer = new QHBoxLayout(this);
    outer->addStretch();
    outer->addLayout(column);
    outer->addStretch();

    m_panel = new QVBoxLayout(panel);
    m_field = new QLineEdit(panel);
    m_field->setPlaceholderText(QStringLiteral("Enter Search Terms"));
    QFont font = m_field->font();
    font.setPixelSize(28);
    m_field->setFont(font);
    m_field->setMinimumSize(300, 36);
    m_panel->addWidget(m_field);

    m_scroll = new QScrollArea(panel);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    auto* rowsWidget = new QWidget;
    // The layout goes on the widget before `setWidget()`, since a scroll area does not show a
    // widget properly whose layout arrives later.
    m_rows = new QVBoxLayout(rowsWidget);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_scroll->setWidget(rowsWidget);
    m_panel->addWidget(m_scroll);

    // This signal reports the user's typing only, so setting the field's text from code does not
    // rebuild the rows.
    connect(m_field, &QLineEdit::textEdited, this, &QuickSearch::textEdited);
    fillWithRecent();
}

QuickSearch::~QuickSearch()
{
    // The focus moves while the window goes; that must not turn it on again.
    disconnect(m_focusHold);
    core::setKeyboardOverride(false);
}

QSize QuickSearch::sizeHint() const
{
    return m_screenSize;
}

void QuickSearch::addResult(QuickSearchResult* result)
{
    m_results.append(result);
    m_rows->addWidget(result);
}

// Appends to whatever rows exist without clearing them, so it suits an empty list, as in the
// constructor. `m_recent` keeps every stored id, shown or not, because `selectResult()` writes the
// whole list back.
void QuickSearch::fillWithRecent()
{
    QSettings store;
    store.beginGroup(QStringLiteral("app"));
    m_recent = store.value(QStringLiteral("recentnodes")).value<QList<QByteArray>>();
    store.endGroup();
    if (PluginFactory* plugins = PluginFactory::current()) {
        for (const QByteArray& id : qAsConst(m_recent)) {
            const NodeInformation info = plugins->infoForNode(id);
            // A kind no longer registered shows nothing but stays stored.
            if (info.id.isEmpty())
                continue;
            addResult(new QuickSearchResult(info, QString()));
        }
    }
    if (!m_results.isEmpty())
        makeActive(m_results.first());
    // The stretch takes the spare height, so a short list stays at the top.
    m_rows->addStretch();
}

QVector<NodeInformation> QuickSearch::matches(const QString& text)
{
    PluginFactory* plugins = PluginFactory::current();
    if (!plugins)
        return {};
    QVector<NodeInformation> found = plugins->searchNodes(text);
    // The registry's order means nothing to the user; names read better.
    std::sort(found.begin(), found.end(), [](const NodeInformation& a, const NodeInformation& b) {
        // Titles that differ only in case compare as equal and fall back to the id. std::sort is
        // not stable, so without this their order could vary between searches.
        const int order = a.title.compare(b.title, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.id < b.id;
    });
    return found;
}

void QuickSearch::textEdited(const QString& text)
{
    // Rows go into a hidden list, which is shown once with all of them:
    // every key rebuilds up to a few hundred rows.
    QWidget* list = m_scroll->widget();
    list->hide();
    m_results.clear();
    // Dropped before the old rows go, or `makeActive()` would call into a row of the previous
    // list.
    m_active = nullptr;
    QDrawingUtils::clearLayout(m_rows);
    const QVector<NodeInformation> found = matches(text);
    for (const NodeInformation& info : found)
        addResult(new QuickSearchResult(info, text));
    if (!m_results.isEmpty())
        makeActive(m_results.first());
    m_rows->addStretch();
    list->show();
}

// Keeps at most one row marked: the old one is unmarked before the new one is set. Null is
// accepted and leaves no row active.
void QuickSearch::makeActive(QuickSearchResult* result)
{
    if (m_active)
        m_active->setIsActive(false);
    m_active = result;
    if (m_active)
        m_active->setIsActive(true);
}

// Stops at the last row instead of wrapping: with three rows and the last active, 2 + 1 reaches
// the size and nothing moves. With no active row the index is -1, which also ends here.
void QuickSearch::nextResult()
{
    const int at = m_results.indexOf(m_active);
    if (at < 0 || at + 1 >= m_results.size())
        return;
    makeActive(m_results[at + 1]);
}

void QuickSearch::previousResult()
{
    const int at = m_results.indexOf(m_active);
    if (at <= 0)
        return;
    makeActive(m_results[at - 1]);
}

void QuickSearch::selectResult()
{
    // With no matches there is nothing to pick, so Return just closes the overlay.
    if (!m_active) {
        close();
        return;
    }
    // The id and type are copied out first, so the steps below no longer depend on the row.
    const QByteArray id = m_active->id();
    const QuickSearchResult::ResultType type = m_active->resultType();
    m_recent.removeOne(id);
    m_recent.prepend(id);
    // The list holds ten ids at most. With ten stored, a new id makes eleven and the oldest goes;
    // an id already stored was taken out above, so the count stays at ten.
    if (m_recent.size() >= 11)
        m_recent.removeLast();
    {
        QSettings store;
        store.beginGroup(QStringLiteral("app"));
        store.setValue(QStringLiteral("recentnodes"), QVariant::fromValue(m_recent));
        store.endGroup();
    }
    if (type == QuickSearchResult::CommandResult) {
        if (core::commands())
            core::commands()->executeCommand(id, QHash<QString, QVariant>());
    } else {
        // The nodes are initialised only after the call has returned all of them.
        const QList<Node*> nodes = GraphUtils::addNodeToScene(id, true, true, true);
        for (Node* node : nodes)
            node->initAfterUserAdded();
    }
    close();
}

void QuickSearch::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_field->setFocus(Qt::PopupFocusReason);
}

void QuickSearch::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(0, 0), m_screenSize), QColor(0, 0, 0, 150));
}

// The line edit leaves Return, Escape and the up and down arrows unhandled, so they travel up to
// this window even while the field has the focus.
void QuickSearch::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        selectResult();
        break;
    case Qt::Key_Up:
        previousResult();
        break;
    case Qt::Key_Down:
        nextResult();
        break;
    default:
        break;
    }
}

// Presses are swallowed, so clicking the dimmed area does not close the overlay.
void QuickSearch::mousePressEvent(QMouseEvent* event)
{
    Q_UNUSED(event)
}

} // namespace krel
