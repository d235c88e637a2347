#pragma once
// A frameless panel holding one toolbar whose buttons follow the selection
// mode: each component kind has its own toolbar definition.
//
// GUI thread only.

#include "kernel/geometry/component.h"
#include "studio/gui/panel.h"

namespace krel {
class Toolbar;
} // namespace krel

namespace krel::standard {

class QuickToolbar : public Panel
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    QuickToolbar();
    ~QuickToolbar() override;

    Toolbar* toolbar() const { return m_toolbar; }

public slots:
    void componentTypeChanged(krel::Component mode);

private:
    Toolbar* m_toolbar = nullptr;
};

} // namespace krel::standard
