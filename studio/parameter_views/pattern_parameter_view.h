#pragma once
// The view of a pattern parameter: a full pattern editor in the row. Every
// change in the editor is written as the whole new pattern, one undo step
// each; every value the model shows (an undo, a keyframe, another view)
// goes back into the editor, and the editor is enabled only while the
// parameter is neither read-only nor locked. The view takes no drops: a
// dragged node is no pattern.
//
// Threading: GUI thread only.

#include "kernel/paint/pattern.h"
#include "studio/parameter_views/parameter_view.h"
#include "studio/parameters/value_parameter.h"

#include <memory>

namespace krel {

class PatternEditor;

class PatternParameterView : public ParameterView
{
    Q_OBJECT
public:
    PatternParameterView(AbstractParameterModel* model, PatternParameter* parameter, int flags,
                         QWidget* parent = nullptr);
    ~PatternParameterView() override;

    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

    PatternEditor* editor() const;

    // A variant's pattern, converted when it holds another type, else the
    // default pattern.
    static Pattern patternOf(const QVariant& value);

public slots:
    void patternChanged(const krel::Pattern& pattern);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
