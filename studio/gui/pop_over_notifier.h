#pragma once
// The GUI's notifier: shows model messages as alert pop-overs.

#include "studio/core/notifier.h"

namespace krel {

class PopOverNotifier : public Notifier
{
public:
    // Shows an alert pop-over without a parent; only an application with
    // widgets can show one, elsewhere nothing happens.
    void alert(const QString& message) override;
};

} // namespace krel
