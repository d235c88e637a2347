#include "studio/viewport/feedback_overlay.h"
#include "studio/core/core.h"

#include "studio/core/settings.h"
#include "studio/document/selection_manager.h"
#include "studio/tools/tool_manager.h"

#include <QEasingCurve>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPropertyAnimation>

#include <cmath>

namespace krel {

const QByteArray FeedbackOverlay::TypeName = QByteArrayLiteral("krel.layer.feedback");

namespace {

QFont feedbackOverlayFont()
{
    QFont font;
    font.setPixelSize(14);
    return font;
}

} // namespace

FeedbackOverlay::FeedbackOverlay(QObject* parent) : ViewportLayer(TypeName, parent)
{
    setIsHidden(true);
    if (ToolManager* tools = core::tools()) {
        connect(tools, &ToolManager::setFrameColor, this, &FeedbackOverlay::toolSetFrameColor);
        connect(tools, &ToolManager::clearFrameColor, this, &FeedbackOverlay::toolClearFrameColor);
        connect(tools, &ToolManager::feedbackChanged, this, &FeedbackOverlay::feedbackTextChanged);
    }
}

FeedbackOverlay::~FeedbackOverlay()
{
    for (const QMetaObject::Connection& connection : m_selectionConnections)
        disconnect(connection);
}

int FeedbackOverlay::category() const { return 10; }

void FeedbackOverlay::addedToViewport(ViewportController* controller)
{
    ViewportLayer::addedToViewport(controller);
    SelectionManager* selection = core::selection();
    if (!selection || !m_selectionConnections.isEmpty())
        return;
    m_selectionConnections << connect(selection, &SelectionManager::temporarySelectionDidBegin, this,
                                      &FeedbackOverlay::beginTemporarySelection)
                           << connect(selection, &SelectionManager::temporarySelectionDidEnd, this,
                                      &FeedbackOverlay::endTemporarySelection)
                           << connect(selection, &SelectionManager::temporarySelectionDidCancel, this,
                                      &FeedbackOverlay::endTemporarySelection);
}

void FeedbackOverlay::removedFromViewport(ViewportController* controller)
{
    ViewportLayer::removedFromViewport(controller);
    for (const QMetaObject::Connection& connection : m_selectionConnections)
        disconnect(connection);
    m_selectionConnections.clear();
}

double FeedbackOverlay::deployment() const { return m_deployment; }

void FeedbackOverlay::setDeployment(double value)
{
    m_deployment = value;
    requestRedraw(bounds_i());
}

void FeedbackOverlay::animateTo(double target, int milliseconds, int easing)
{
    auto* animation = new QPropertyAnimation(this, QByteArrayLiteral("deployment"), this);
    animation->setDuration(milliseconds);
    animation->setStartValue(m_deployment);
    animation->setEndValue(target);
    animation->setEasingCurve(QEasingCurve::Type(easing));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FeedbackOverlay::toolSetFrameColor(QColor color)
{
    m_brush = Settings::createHashBrush(color, QSize(10, 10), 4.0, QColor(Qt::transparent));
    animateTo(1.0, 500, QEasingCurve::OutQuad);
}

void FeedbackOverlay::toolClearFrameColor() { animateTo(0.0, 250, QEasingCurve::InQuad); }

void FeedbackOverlay::feedbackTextChanged(QString text)
{
    m_text = text;
    if (text.isEmpty()) {
        m_textWidth = 0.0;
        return;
    }
    const QFontMetrics metrics(feedbackOverlayFont());
    const QRect box = metrics.boundingRect(QRect(0, 0, 400, 400), Qt::AlignLeft, text);
    m_textWidth = box.right() - box.left() + 1;
    m_textHeight = box.bottom() - box.top() + 1;
}

void FeedbackOverlay::beginTemporarySelection() { requestRedraw(bounds_i()); }
void FeedbackOverlay::endTemporarySelection() { requestRedraw(bounds_i()); }

void FeedbackOverlay::paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine&,
                            const bounds_d&)
{
    const double d = m_deployment;
    if (!(d > 0.0) || !painter)
        return;
    const double width = rows.width();
    const double height = rows.height();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(m_brush, 4.0 * d * 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(0, 0, width, height));
    if (!m_text.isEmpty()) {
        const int y = int(d * 70.0 - 40.0);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 150));
        painter->drawRoundedRect(QRectF(18, y - 12, m_textWidth + 24, m_textHeight + 24), 10, 10, Qt::AbsoluteSize);
        painter->setPen(Qt::white);
        painter->setFont(feedbackOverlayFont());
        painter->drawText(QRectF(30, y, m_textWidth, m_textHeight), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }
    painter->restore();
}

} // namespace krel
