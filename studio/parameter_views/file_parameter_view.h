#pragma once
// The view of a file parameter: the path in an editable line and a "File"
// button that opens the parameter's file or folder chooser. Return or
// leaving the line stores the exact text (any text, also an empty one); a
// chosen path comes back as a value change like any other.
//
// Undo: each stored text is one undo step.
//
// Threading: GUI thread only.

#include "studio/parameter_views/parameter_view.h"

#include <functional>
#include <memory>

class QPushButton;

namespace krel {

class FileParameter;
class KrelLineEdit;

class FileParameterView : public ParameterView
{
    Q_OBJECT
public:
    // What the "File" button runs; the parameter's own chooser unless a
    // test puts a stand-in in its place (an empty function restores it).
    using PickSessionStarter = std::function<void(FileParameter*)>;
    static void setPickSessionStarter(PickSessionStarter starter);
    // Asks for the parameter's file as the "File" button does, so that a
    // chooser opened from elsewhere (a node just added) meets the same
    // stand-in in tests.
    static void startPickSession(FileParameter* parameter);

    FileParameterView(AbstractParameterModel* model, FileParameter* parameter, int flags,
                      QWidget* parent = nullptr);
    ~FileParameterView() override;

    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

    KrelLineEdit* pathEdit() const;
    QPushButton* fileButton() const;

public slots:
    void viewUpdated();
    void pressFileButton();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
