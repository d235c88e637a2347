/*
 * Paints the current hint as a strip on one line. Signals of the help manager feed hintsChanged,
 * which stores options and step counts, and hintsCleared, which starts a single-shot timer that
 * empties the strip through delayedClear. paintEvent draws from this stored state, moving x
 * rightwards past the step circles and then past each option's keys and text.
 */
#include "plugins/standard/panels/status_panel.h"
#include "studio/core/core.h"

#include "studio/gui/krel_core.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

namespace krel::standard {
namespace {

QString keyCapText(int code)
{
    // Alt takes its Mac name, in line with the command key picture that paintEvent draws for Ctrl.
    if (code == HintOption::Alt)
        return QStringLiteral("Option");
    if (code == HintOption::Shift)
        return QStringLiteral("Shift");
    // The distance from KeyA gives the letter, so KeyA + 2 becomes C; this needs the letter codes
    // to be consecutive.
    if (code >= HintOption::KeyA && code <= HintOption::KeyZ)
        return QString(QChar('A' + (code - HintOption::KeyA)));
    return QString();
}

QString mouseImage(int code)
{
    if (code == HintOption::LeftClick)
        return QStringLiteral(":/plugin_resources/icons/mouse-left-click.png");
    if (code == HintOption::Drag || code == HintOption::DragAlternative)
        return QStringLiteral(":/plugin_resources/icons/drag-mouse.png");
    return QString();
}

// The pictures' drawn sizes, whatever the files hold.
QSize mouseImageSize(int code)
{
    return code == HintOption::LeftClick ? QSize(24, 24) : QSize(37, 24);
}

} // namespace

const QByteArray StatusPanel::IdType = QByteArrayLiteral("krel.panel.status");

StatusPanel::StatusPanel() : Panel(IdType)
{
    setOrientation(Qt::Vertical);
    hintsChanged(HelpHint());
    if (HelpManager* help = core::help()) {
        connect(help, &HelpManager::hintsChanged, this, &StatusPanel::hintsChanged);
        connect(help, &HelpManager::hintsCleared, this, &StatusPanel::hintsCleared);
    }
    m_clearTimer.setInterval(ClearDelay);
    m_clearTimer.setSingleShot(true);
    connect(&m_clearTimer, &QTimer::timeout, this, &StatusPanel::delayedClear);
    setMinimumSize(100, 24);
    setMaximumHeight(24);
}

StatusPanel::~StatusPanel() = default;

void StatusPanel::hintsChanged(krel::HelpHint hint)
{
    // Stopped before the comparison below, so the same hint arriving again during the delay still
    // cancels the pending clear.
    m_clearTimer.stop();
    // Only the options count: a hint that changes its step alone leaves
    // the strip as it is.
    if (hint.options == m_options)
        return;
    m_options = hint.options;
    m_step = hint.value;
    m_steps = hint.total;
    update();
}

void StatusPanel::hintsCleared()
{
    // A repeated clear does not restart the delay: with calls at 0 and 150 ms the strip still
    // empties at 200 ms.
    if (!m_clearTimer.isActive())
        m_clearTimer.start();
}

void StatusPanel::delayedClear()
{
    m_options.clear();
    // Circles are numbered from 1, so -1 marks none of them.
    m_step = -1;
    m_steps = 0;
    update();
}

void StatusPanel::paintEvent(QPaintEvent* event)
{
    Panel::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    const int h = height();
    const int middle = int(h * 0.5);
    int x = 10;

    // Circles past the right edge cannot be seen; a huge step count must
    // not cost a circle each.
    for (int i = 1; i <= m_steps && x <= width(); ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(i == m_step ? QColor(52, 138, 52) : QColor(Qt::gray));
        // A QRect made from two points includes both, so the circle is 18 pixels wide; at height
        // 24 it covers rows 3 to 20, and the advance of 22 leaves a gap of 4.
        painter.drawEllipse(QRect(QPoint(x, middle - 9), QPoint(x + 17, middle + 8)));
        painter.setPen(Qt::white);
        painter.drawText(QRect(QPoint(x, 0), QPoint(x + 17, h - 1)), Qt::AlignCenter, QString::number(i));
        x += 22;
    }
    if (m_steps > 0)
        x += 10;

    for (const HintOption& option : m_options) {
        // Set anew for each option, because the circles leave a filled brush and the previous
        // option's text leaves a grey pen.
        painter.setPen(QPen(QBrush(Qt::white), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        for (HintOption::ActionCode code : option.codes()) {
            const QString image = mouseImage(code);
            if (!image.isEmpty()) {
                const QSize size = mouseImageSize(code);
                const int top = int((h - size.height()) * 0.5);
                painter.drawPixmap(QRect(QPoint(x, top), size), QPixmap(image));
                // The 12 pixels keep key caps apart: a frame reaches 4 pixels past its content on
                // both sides, so 4 remain free between two neighbouring frames.
                x += size.width() + 12;
                continue;
            }
            if (code == HintOption::Ctrl) {
                const QSize size(18, 18);
                const int top = int((h - size.height()) * 0.5);
                painter.drawPixmap(QRect(QPoint(x, top), size),
                                   QPixmap(QStringLiteral(":/plugin_resources/icons/command-key.png")));
                painter.drawRoundedRect(QRect(x - 4, top - 2, size.width() + 8, size.height() + 4), 4, 4);
                x += size.width() + 12;
                continue;
            }
            const QString text = keyCapText(code);
            // A code with neither picture nor name is skipped before x moves, so it leaves no gap.
            if (text.isEmpty())
                continue;
            const QRect bounds = metrics.boundingRect(text);
            const int w = bounds.width();
            const int th = bounds.height();
            const int top = int((h - th) * 0.5);
            painter.drawRoundedRect(QRect(x - 4, top - 2, w + 8, th + 4), 4, 4);
            painter.drawText(QRect(x, top, w, th), text, QTextOption());
            x += w + 12;
        }
        painter.setPen(QColor(200, 200, 200));
        const QRect bounds = metrics.boundingRect(option.text());
        const int w = bounds.width();
        const int th = bounds.height();
        // The 2 extra pixels give slack against the word wrap that a default QTextOption applies,
        // which could otherwise push the last word out of the one-line rectangle.
        painter.drawText(QRect(x, int((h - th) * 0.5), w + 2, th), option.text(), QTextOption());
        x += w + 30;
    }
}

} // namespace krel::standard
