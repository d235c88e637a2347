// Leaks that are not the project's, suppressed for the leak checker in the
// replay programs, the libFuzzer binaries, the test executables and the
// benchmarks alike.

extern "C" const char* __lsan_default_suppressions()
{
    // Qt's offscreen platform and fontconfig keep process-lifetime
    // allocations they never free. Qt 5.15's JSON parser loses the earlier
    // value of an object key that appears twice ({"a":{"x":1},"a":{"y":2}});
    // its parser's own frames carry no symbols, so the entry point names it.
    return "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:libfontconfig\n"
           "leak:QJsonDocument::fromJson\n";
}
