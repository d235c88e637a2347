/*
 * Draws and handles the two kinds of start page button. StartButton acts on release,
 * RecentProjectButton already on press; both call the FadeButton handler first and then do their
 * own work.
 */
#include "studio/gui/start_button.h"

#include "studio/gui/krel_core.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace krel {

StartButton::StartButton(const QImage& picture, const QString& text, std::function<void()> callback,
                         QWidget* parent)
    : FadeButton(parent), m_picture(picture), m_text(text), m_callback(std::move(callback))
{
    setMinimumSize(50, 30);
}

void StartButton::setTextColor(const QColor& color)
{
    m_textColor = color;
    update();
}

void StartButton::mouseReleaseEvent(QMouseEvent* event)
{
    FadeButton::mouseReleaseEvent(event);
    // Releasing outside the button abandons the click. The callback is tested because calling an
    // empty std::function throws.
    if (m_callback && rect().contains(event->pos()))
        m_callback();
}

void StartButton::paintEvent(QPaintEvent* event)
{
    FadeButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(m_textColor);
    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(4, 4, width() - 8, height() - 8), 6, 6);
    painter.setClipPath(clip);
    // Without a picture the text is centred on the whole button.
    if (m_picture.isNull()) {
        painter.drawText(rect(), Qt::AlignCenter, m_text);
        return;
    }
    // A 200 x 150 button leaves 190 x 100 for the picture, so a square one is scaled to 100 x 100,
    // and the text gets the 40-pixel strip starting at y = 109. The lower bound of 1 matters for
    // low buttons: at the minimum height of 30 the room would otherwise be -20.
    const QSize room(std::max(1, width() - 10), std::max(1, height() - 50));
    const QImage scaled = m_picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QRect above(0, 0, width(), std::max(0, height() - 40));
    QRect target(QPoint(0, 0), scaled.size());
    target.moveCenter(above.center());
    target.translate(5, 5);
    painter.drawImage(target, scaled);
    painter.drawText(QRect(0, height() - 41, width(), 40), Qt::AlignCenter, m_text);
}

RecentProjectButton::RecentProjectButton(const RecentProjectInfo& info, QWidget* parent)
    : FadeButton(parent), m_info(info)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(info.name, this));
    m_time = new QLabel(info.timestamp.toLocalTime().toString(QStringLiteral("MMMM d, h:mm a")), this);
    m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_time->setStyleSheet(QStringLiteral("color:#777777;"));
    row->addWidget(m_time);
    setToolTip(info.path);
}

void RecentProjectButton::openRecentProject(const QString& path)
{
    KrelCore* core = KrelCore::instance();
    if (!core)
        return;
    // The new project is read completely before openProject is called, so a null result leaves the
    // current one untouched.
    Project* project = core->readProject(path);
    // Loading reports its own failure; the open project stays.
    if (project)
        core->openProject(project);
}

void RecentProjectButton::mousePressEvent(QMouseEvent* event)
{
    FadeButton::mousePressEvent(event);
    openRecentProject(m_info.path);
}

} // namespace krel
