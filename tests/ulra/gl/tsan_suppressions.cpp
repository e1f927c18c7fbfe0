// ThreadSanitizer suppressions of the GL test binary, read by the sanitizer
// at start-up (only TSan builds call this function).
//
// Mesa's software rasterizer (llvmpipe, in swrast_dri.so) destroys fence
// mutexes and condition variables of its own on the application thread while
// one of its rasterizer threads may still be leaving them: memory the driver
// allocated, both accesses made by the driver. `called_from_lib` makes the
// sanitizer ignore exactly the calls the driver itself makes into the
// threading and memory interceptors; every access and lock of our own code,
// also on the threads that call GL, is still checked.

extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:swrast_dri.so\n";
}
