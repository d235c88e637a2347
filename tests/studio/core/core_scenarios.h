/*
 * Keeps the scenario names in one list macro, so that adding a line to the list also declares its
 * function, and whoever includes the header can expand the same list again for other uses. An
 * entry X(name) stands for a function scenario_name; the bare name, as a string, is what the tests
 * in core_test.cpp pass on to choose what the child process runs.
 */
#pragma once
// The application-object scenarios that run in child processes (see
// core_process.h); each returns the number of failed checks.

#define KREL_CORE_SCENARIOS(X)                                                             \
    X(first_start)                                                                         \
    X(later_start)                                                                         \
    X(settings_writeback)                                                                  \
    X(quit_cancel)                                                                         \
    X(quit_yes_save_fails)                                                                 \
    X(close_project)                                                                       \
    X(update_first_start)                                                                  \
    X(update_later_start)                                                                  \
    X(keys_and_messages)                                                                   \
    X(recovery_question)                                                                   \
    X(recovery_unreadable)                                                                 \
    X(recovery_crash)                                                                      \
    X(recovery_live)                                                                       \
    X(recovery_restore)                                                                    \
    X(recovery_second)                                                                     \
    X(recovery_decline)                                                                    \
    X(file_open_and_material)                                                              \
    X(window_close_quits)                                                                  \
    X(services_go_with_the_application)

namespace krel::test {

// X(quit_cancel) becomes int scenario_quit_cancel(int& argc, char** argv). Qt's application
// classes take argc by reference as well, and need it to stay valid as long as the application
// object lives.
#define KREL_DECLARE_SCENARIO(name) int scenario_##name(int& argc, char** argv);
// Only the helper macro is removed afterwards; the list itself stays defined for includers.
KREL_CORE_SCENARIOS(KREL_DECLARE_SCENARIO)
#undef KREL_DECLARE_SCENARIO

} // namespace krel::test
