#pragma once
// The view of a text parameter as a multi-line text area of fixed height;
// the text is committed when the area loses focus, as one undo step (none
// when it did not change).
//
// Threading: GUI thread only.

#include "studio/parameter_views/parameter_view.h"

#include <memory>

namespace krel {

class KrelTextArea;
class StringParameter;

class TextAreaParameterView : public ParameterView
{
    Q_OBJECT
public:
    TextAreaParameterView(AbstractParameterModel* model, StringParameter* parameter, int flags,
                          QWidget* parent = nullptr);
    ~TextAreaParameterView() override;

    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

    KrelTextArea* textArea() const;

public slots:
    void viewUpdated();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
