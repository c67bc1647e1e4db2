// The default options of every program and test program built with the sanitizers (ORV_SANITIZE); ASAN_OPTIONS
// still overrides each of them.
//
// intercept_tls_get_addr=0: the sanitizer runtime of Clang 14 (fixed in later releases) takes a thread's dynamic
// TLS block (the thread-local variables of a library that was opened at run time: Mesa, the audio libraries) that
// happens to begin 16 bytes past a page boundary for one written by a glibc older than 2.25, reads its start and
// size from the 16 bytes before it (the allocator's own chunk header) and, at exit, LeakSanitizer's stop-the-world
// tracer faults scanning that range: "Tracer caught signal 11", a failed run after every check passed. Without the
// interception no root is lost: glibc allocates these blocks on the heap and each thread's table of them hangs off
// its static TLS, which is scanned, so a block held only there keeps what it points to, and a block lost is still
// reported.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
