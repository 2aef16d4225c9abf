// The sanitizers' settings, built into every program of a sanitizer build
// (DENTAKU_SANITIZE), so that a test, the program run by hand and the
// programs a test starts all stop at the first report with a code other than
// 0. The environment's ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS still
// override them.

extern "C" {

// Whole stacks for allocations: the libraries below the program have no
// frame pointers, and the leaks they keep are told apart by them.
[[gnu::used, gnu::visibility("default")]] const char* __asan_default_options() {
    return "halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:check_initialization_order=1:"
           "strict_init_order=1";
}

[[gnu::used, gnu::visibility("default")]] const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}

// Memory that libraries below the program keep until the process ends, as
// LeakSanitizer finds it at exit. Only libraries the program does not call
// itself, so that none of its own leaks can hide behind an entry:
//   D-Bus: the session bus connection of Qt's accessibility and theme code;
//   Wayland: the display connection of Qt's Wayland plugin;
//   Mesa's EGL, which that plugin starts (its driver is unloaded by the time
//     of the report, so only the whole stack names it);
//   GTK 3 and its accessibility bridge, which Qt's gtk3 platform theme starts;
//   the C library's locale loading (setlocale, newlocale);
//   Qt 6.8's desktop services, whose constructor leaves the D-Bus watcher of
//     its portal settings query to the end of the process;
//   Qt's X connection, which Qt 6.11 leaves open when the display is lost and
//     the process ends from beneath the program.
[[gnu::used, gnu::visibility("default")]] const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libwayland-client.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:libgtk-3.so\n"
           "leak:libatk-bridge-2.0.so\n"
           "leak:__argz_add_sep\n"
           "leak:QGenericUnixServices::QGenericUnixServices\n"
           "leak:QXcbBasicConnection::QXcbBasicConnection\n";
}

} // extern "C"
