#pragma once
// What stands in for a panel whose plug-in is missing, so that a saved
// window layout naming it still opens and keeps the id.

#include "studio/gui/panel.h"

namespace krel {

class DefaultPanel : public Panel
{
    Q_OBJECT
public:
    explicit DefaultPanel(const QByteArray& id, QWidget* parent = nullptr);

    // "Plugin not loaded: " and the id.
    QString message() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace krel
