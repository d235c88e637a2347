#pragma once
// The settings editor's general page: language, undo size, the drag scales
// of parameter views, the viewport's selection margin, saving the layout on
// exit and the update checks. Each value is read from the application
// settings when the page is built and written back as soon as it changes;
// the owners of the settings hear of it through the settings store.
//
// Threading: GUI thread only.

#include "studio/parameter_views/settings_page.h"
#include "studio/parameters/parameter_rows.h"

#include <QByteArray>

#include <functional>
namespace krel::standard {

class GeneralSettingsPage : public WithParameterRows<SettingsPage>
{
    Q_OBJECT
public:
    static const QByteArray PageId;

    enum : unsigned int {
        LanguageId = 0,
        AccentColorId = 1,
        UndoSizeId = 2,
        ScaleIncreaseId = 3,
        ScaleDecreaseId = 4,
        SaveOnExitId = 5,
        UpdateFrequencyId = 6,
        BackgroundDownloadId = 7,
        ViewportMarginId = 8,
    };

    explicit GeneralSettingsPage(QWidget* parent = nullptr);

    void layoutParameters() override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;

    // Whether the platform's updater can download in the background decides
    // the last row. The update checker answers unless another answer is
    // installed (tests stand in for platforms); null restores the checker.
    using DownloadSupport = std::function<bool()>;
    static void installDownloadSupport(DownloadSupport support);
};

} // namespace krel::standard
