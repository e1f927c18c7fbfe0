// LeakSanitizer suppressions of the system test binary, read by the sanitizer
// at start-up. fontconfig keeps pieces of its parsed configuration files
// that it never frees (inside the library, once per process, while the
// splash screen looks up its first font).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
