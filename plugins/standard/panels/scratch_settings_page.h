#pragma once
// The settings editor's scratch page: how often scratch copies of open work
// are saved. The setting counts minutes; the page's parameter holds
// milliseconds and shows them in minutes, like every other duration.
//
// Threading: GUI thread only.

#include "studio/parameter_views/settings_page.h"
#include "studio/parameters/parameter_rows.h"

#include <QByteArray>


namespace krel::standard {

class ScratchSettingsPage : public WithParameterRows<SettingsPage>
{
    Q_OBJECT
public:
    static const QByteArray PageId;

    enum : unsigned int {
        FolderId = 0,
        FrequencyId = 1,
    };

    explicit ScratchSettingsPage(QWidget* parent = nullptr);

    void layoutParameters() override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
};

} // namespace krel::standard
