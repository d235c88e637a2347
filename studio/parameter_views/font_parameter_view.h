#pragma once
// Edits a font kept in a text parameter as Qt's font description: family,
// the family's style, bold and italic. Every edit reads the stored font,
// changes one property and stores the whole description again, one undo
// step each. The text plug-in makes it for its font parameters.
//
// Threading: GUI thread only.

#include "studio/parameter_views/parameter_view.h"

#include <memory>

class QComboBox;
class QFont;
class QFontComboBox;
class QPushButton;

namespace krel {

class StringParameter;

class FontParameterView : public ParameterView
{
    Q_OBJECT
public:
    FontParameterView(AbstractParameterModel* model, StringParameter* parameter, int flags,
                      QWidget* parent = nullptr);
    ~FontParameterView() override;

    QFontComboBox* familyBox() const;
    QComboBox* styleBox() const;
    QPushButton* boldButton() const;
    QPushButton* italicButton() const;

    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

public slots:
    void fontSet(const QFont& font);
    void styleSet(const QString& style);
    void boldToggled(bool on);
    void italicToggled(bool on);

private:
    QFont storedFont() const;
    void storeFont(const QFont& font);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
