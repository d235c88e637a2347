#pragma once
// A process with a single option, id 0, described by a one-row table: its
// group shows just that option.

#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/process_raster_plugin.h"

namespace krel::pixels {

class OneOptionProcess : public WithParameterRows<ProcessRasterPlugin>
{
public:
    void layoutParameters(ParameterViewGroup* group) override;

protected:
    // Takes the option, whose id must be 0.
    OneOptionProcess(const ParameterRow (&row)[1], const QByteArray& id, Parameter* option);
};

} // namespace krel::pixels
