#pragma once
// A pointer to a parameter model (a node, a graph, a scene) that becomes
// null when the model is destroyed, for holders that may outlive it:
// windows left open, records, pending answers. It listens to the model's
// own announcements, so it needs no QObject.
//
// Threading: GUI thread only, like the model's listeners.

#include "studio/core/event_dispatcher.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/event_code.h"

namespace krel {

template <class Model>
class ModelPointer final : public IEventListener
{
public:
    explicit ModelPointer(Model* model = nullptr) { reset(model); }
    ~ModelPointer() override { reset(nullptr); }
    ModelPointer(const ModelPointer&) = delete;
    ModelPointer& operator=(const ModelPointer&) = delete;

    void reset(Model* model)
    {
        if (m_base)
            m_base->removeEventListener(this);
        m_model = model;
        m_base = model;
        if (m_base)
            m_base->addEventListener(this, QByteArrayLiteral("Model Pointer"));
    }
    Model* get() const { return m_model; }
    Model* operator->() const { return m_model; }
    explicit operator bool() const { return m_model != nullptr; }

    void receiveEvent(int code, void* sender, void*, void*) override
    {
        if (!m_base || sender != static_cast<void*>(m_base))
            return;
        if (code == ModelWillBeDestroyed) {
            reset(nullptr);
        } else if (code == ModelDeleted) {
            // The model's own parts are gone: only the pointer is dropped.
            m_model = nullptr;
            m_base = nullptr;
        }
    }

private:
    Model* m_model = nullptr;
    AbstractParameterModel* m_base = nullptr;
};

} // namespace krel
