#pragma once
// A message of the application's message bus: what is asked, its subject
// (not owned) and an optional reply function.

#include <QByteArray>

#include <functional>

namespace krel {

struct Message {
    QByteArray id;
    void* data = nullptr;
    std::function<void()> callback;
};

} // namespace krel
