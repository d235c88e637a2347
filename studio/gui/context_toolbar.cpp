/*
 * Wires the tool bar to the selection manager and the session manager. A new selection mode
 * becomes the id of a quick tool bar, which is applied halfway through a fade. A new active
 * address goes into the navigator, and an address chosen in the navigator goes back to the active
 * session. The manager connections are made once, in the constructor, so a bar built before the
 * core exists does not follow later changes.
 */
#include "studio/gui/context_toolbar.h"

#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/node.h"
#include "studio/widgets/graph_address_navigator_widget.h"

#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>

namespace krel {

// The widgets and the effect belong to their Qt parents, so Impl deletes none of them; its
// pointers are plain references.
struct ContextToolbar::Impl
{
    ContextToolbar* owner = nullptr;
    QPushButton* sessionButton = nullptr;
    GraphAddressNavigatorWidget* navigator = nullptr;
    Toolbar* quick = nullptr;
    QGraphicsOpacityEffect* opacity = nullptr;
};

ContextToolbar::ContextToolbar(QWidget* parent) : Toolbar(QByteArray(), parent), d(std::make_unique<Impl>())
{
    setObjectName(QStringLiteral("ContextToolbar"));
    d->owner = this;

    d->sessionButton = new QPushButton(this);
    d->sessionButton->setIcon(createIcon(QByteArrayLiteral("krel.core.down"), QSize()));
    d->sessionButton->setStyleSheet(QStringLiteral("padding-right:6px;"));

    d->navigator = new GraphAddressNavigatorWidget(this);

    d->quick = new Toolbar(QByteArrayLiteral("krel.core.toolbars.quick.layer"), this);
    d->quick->setUseRootCommandContainer(true);
    d->quick->setIconSize(QSize(24, 24));
    // The quick bar owns the effect once it is set. Both fades animate this one object through
    // d->opacity, so putting another effect on the bar would delete it and leave that pointer
    // dangling.
    d->opacity = new QGraphicsOpacityEffect(d->quick);
    d->opacity->setOpacity(1.0);
    d->quick->setGraphicsEffect(d->opacity);
    d->quick->reload();

    auto* spacer = new QWidget(this);
    spacer->setMinimumWidth(20);

    addWidget(d->sessionButton);
    addWidget(d->navigator);
    addWidget(spacer);
    addWidget(d->quick);

    // The managers are asked for only when a core exists, and each may still be null; the two
    // connections below need neither.
    if (KrelCore::instance()) {
        if (SelectionManager* selection = core::selection())
            connect(selection, &SelectionManager::selectionModeChanged, this, &ContextToolbar::componentTypeChanged);
        if (GraphSessionManager* sessions = core::sessions())
            connect(sessions, &GraphSessionManager::activeAddressChanged, this,
                    &ContextToolbar::activeAddressChanged);
    }
    connect(d->navigator, &GraphAddressNavigatorWidget::addressChanged, this, &ContextToolbar::addressChanged);
    connect(d->sessionButton, &QPushButton::clicked, this, &ContextToolbar::sessionPress);
}

ContextToolbar::~ContextToolbar() = default;

QPushButton* ContextToolbar::sessionButton() const
{
    return d->sessionButton;
}

GraphAddressNavigatorWidget* ContextToolbar::navigator() const
{
    return d->navigator;
}

Toolbar* ContextToolbar::quickToolbar() const
{
    return d->quick;
}

// The cases are single bits, so a mode that combines several, such as 3 for 1 and 2, matches none
// and gets the layer bar, as does 32.
QByteArray ContextToolbar::quickToolbarId(Component mode)
{
    switch (int(mode)) {
    case 1:
        return QByteArrayLiteral("krel.core.toolbars.quick.point");
    case 2:
        return QByteArrayLiteral("krel.core.toolbars.quick.span");
    case 4:
        return QByteArrayLiteral("krel.core.toolbars.quick.segment");
    case 8:
        return QByteArrayLiteral("krel.core.toolbars.quick.path");
    case 16:
        return QByteArrayLiteral("krel.core.toolbars.quick.graphic");
    case 64:
        return QByteArrayLiteral("krel.core.toolbars.quick.pixel");
    default:
        return QByteArrayLiteral("krel.core.toolbars.quick.layer");
    }
}

void ContextToolbar::backPress() {}

void ContextToolbar::upPress() {}

void ContextToolbar::forwardPress() {}

void ContextToolbar::sessionPress()
{
    GraphSessionManager* sessions = core::sessions();
    // exec() below runs until the menu closes, so the menu can live on the stack and take its
    // actions with it. The entries are built afresh on each press and show the sessions open at
    // that moment.
    QMenu menu;
    menu.addAction(QStringLiteral("Close Graph"), [sessions] {
        if (sessions && sessions->activeSession())
            sessions->activeSession()->close();
    });
    menu.addSeparator();
    if (sessions) {
        for (GraphSession* session : sessions->sessions()) {
            Node* graph = session->graphNode();
            QAction* action = menu.addAction(graph ? graph->name() : QString());
            action->setCheckable(true);
            action->setChecked(session == sessions->activeSession());
            // A session may be destroyed while the menu is open; the guarded pointer then turns
            // null and choosing its entry does nothing.
            QPointer<GraphSession> guarded(session);
            connect(action, &QAction::triggered, this, [guarded] {
                if (guarded)
                    guarded->makeActive();
            });
        }
    }
    menu.exec(d->sessionButton->mapToGlobal(QPoint(0, d->sessionButton->height())));
}

void ContextToolbar::componentTypeChanged(Component mode)
{
    changeContext(quickToolbarId(mode));
}

// Fades the quick bar out, swaps its id at opacity 0 and fades it in again, 150 ms each way, so
// the change of buttons itself is not seen. The id is captured by value because the swap runs long
// after this call has returned.
void ContextToolbar::changeContext(const QByteArray& id)
{
    auto* fadeOut = new QPropertyAnimation(d->opacity, QByteArrayLiteral("opacity"), this);
    fadeOut->setDuration(150);
    fadeOut->setStartValue(1.0);
    fadeOut->setEndValue(0.0);
    connect(fadeOut, &QPropertyAnimation::finished, this, [this, id] {
        d->quick->setId(id);
        d->quick->setStyleSheet(QStringLiteral("padding:0; margin:0; icon-size: 24px;"));
        auto* fadeIn = new QPropertyAnimation(d->opacity, QByteArrayLiteral("opacity"), this);
        fadeIn->setDuration(150);
        fadeIn->setStartValue(0.0);
        fadeIn->setEndValue(1.0);
        fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
    });
    fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
}

void ContextToolbar::activeAddressChanged(const GraphAddress& address, const GraphAddress& previous)
{
    Q_UNUSED(previous)
    d->navigator->setAddress(address);
    // An empty address is never resolved and counts as unresolved. Either way the navigator shows
    // the address, but it and the session button are usable only when the address leads somewhere.
    bool resolved = false;
    if (!address.isEmpty())
        address.resolve(&resolved);
    d->sessionButton->setEnabled(resolved);
    d->navigator->setEnabled(resolved);
}

void ContextToolbar::addressChanged(const GraphAddress& address)
{
    // Without an active session the chosen address is dropped.
    GraphSessionManager* sessions = core::sessions();
    if (sessions && sessions->activeSession())
        sessions->activeSession()->moveToAddress(address);
}

} // namespace krel
