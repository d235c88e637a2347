#include "studio/viewport/viewport_feedback.h"

namespace krel {

namespace {

ViewportFeedback::Show& installedFeedbackShow()
{
    static ViewportFeedback::Show show;
    return show;
}

ViewportFeedback::Clear& installedFeedbackClear()
{
    static ViewportFeedback::Clear clear;
    return clear;
}

} // namespace

void ViewportFeedback::install(Show show, Clear clear)
{
    installedFeedbackShow() = std::move(show);
    installedFeedbackClear() = std::move(clear);
}

void ViewportFeedback::show(const QStringList& titles, const QStringList& texts)
{
    if (installedFeedbackShow())
        installedFeedbackShow()(titles, texts);
}

void ViewportFeedback::clear()
{
    if (installedFeedbackClear())
        installedFeedbackClear()();
}

} // namespace krel
