#include "playback/isolated/helper/SystemCallFilter.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <system_error>

#include "playback/isolated/HelperProcess.hpp"
#include "playback/isolated/Sanitizers.hpp"

namespace orv::playback::isolated {

namespace {

using Filter = std::unique_ptr<void, decltype(&::seccomp_release)>;

[[noreturn]] void cannotFilter(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), "The decoder's system-call filter failed (" + what + ")");
}

void check(int result, const std::string& what) {
    if (result < 0) {
        cannotFilter(-result, what);
    }
}

// A condition on argument `index` of a call: `op` with `a` (and `b` for SCMP_CMP_MASKED_EQ: mask a, value b).
scmp_arg_cmp when(unsigned index, scmp_compare op, scmp_datum_t a, scmp_datum_t b = 0) {
    return scmp_arg_cmp{index, op, a, b};
}

// Allows `call` when every one of `conditions` (none, or one on an argument) holds.
void allow(const Filter& filter, int call, std::initializer_list<scmp_arg_cmp> conditions = {}) {
    check(::seccomp_rule_add_array(filter.get(), SCMP_ACT_ALLOW, call, static_cast<unsigned>(conditions.size()),
                                   conditions.begin()),
          "system call " + std::to_string(call));
}

}  // namespace

void filterSystemCalls() {
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        cannotFilter(errno, "no new privileges");
    }
    Filter filter(::seccomp_init(SCMP_ACT_KILL_PROCESS), &::seccomp_release);
    if (filter == nullptr) {
        cannotFilter(ENOMEM, "seccomp_init");
    }
    // Threads started before the filter (the socket's watcher, the sanitizer's) are bound by it too.
    check(::seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_TSYNC, 1), "every thread");

    if (UNDER_ADDRESS_SANITIZER) {
        allow(filter, SCMP_SYS(read));
        allow(filter, SCMP_SYS(write));
        allow(filter, SCMP_SYS(open),
              {when(1, SCMP_CMP_MASKED_EQ, O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND, O_RDONLY)});
        allow(filter, SCMP_SYS(pipe2));
        allow(filter, SCMP_SYS(sigaltstack));
    } else {
        // Requests come and replies go on the socket; what the C library and the emulators print goes to
        // standard output (/dev/null) and standard error.
        allow(filter, SCMP_SYS(read), {when(0, SCMP_CMP_EQ, HelperProcess::SOCKET_DESCRIPTOR)});
        allow(filter, SCMP_SYS(write), {when(0, SCMP_CMP_LE, STDERR_FILENO)});
        allow(filter, SCMP_SYS(write), {when(0, SCMP_CMP_EQ, HelperProcess::SOCKET_DESCRIPTOR)});
    }
    // Memory, never executable: no code is made at run time.
    allow(filter, SCMP_SYS(mmap), {when(2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
    allow(filter, SCMP_SYS(mprotect), {when(2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
    // Threads of this process (a decoder's twin) and nothing else: a clone without CLONE_THREAD is a new
    // process. clone3's flags sit in memory the filter cannot read, so it is answered "not there" and the C
    // library falls back to clone.
    allow(filter, SCMP_SYS(clone), {when(0, SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)});
    check(::seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0), "clone3");
    // Whether standard error is a terminal (the C library's buffering, the sanitizers' colours).
    allow(filter, SCMP_SYS(ioctl), {when(1, SCMP_CMP_EQ, TCGETS)});
    // Signals go to this process only (abort() raises SIGABRT).
    allow(filter, SCMP_SYS(tgkill), {when(0, SCMP_CMP_EQ, static_cast<scmp_datum_t>(::getpid()))});
    for (const int call : {
             SCMP_SYS(poll),
             SCMP_SYS(ppoll),
             SCMP_SYS(close),  // the socket
             SCMP_SYS(munmap),
             SCMP_SYS(mremap),
             SCMP_SYS(brk),
             SCMP_SYS(madvise),  // memory
             SCMP_SYS(futex),
             SCMP_SYS(sched_yield),
             SCMP_SYS(sched_getaffinity),  // waiting
             SCMP_SYS(clock_gettime),
             SCMP_SYS(clock_getres),
             SCMP_SYS(gettimeofday),  // clocks
             SCMP_SYS(nanosleep),
             SCMP_SYS(clock_nanosleep),  // sleeps
             SCMP_SYS(set_robust_list),
             SCMP_SYS(rseq),
             SCMP_SYS(exit),
             SCMP_SYS(exit_group),  // threads
             SCMP_SYS(rt_sigreturn),
             SCMP_SYS(rt_sigprocmask),
             SCMP_SYS(rt_sigaction),  // signals
             SCMP_SYS(restart_syscall),
             SCMP_SYS(getpid),
             SCMP_SYS(gettid),
         }) {
        allow(filter, call);
    }

    // The C library's allocator reads /proc/sys/vm/overcommit_memory the first time it gives a thread's heap back
    // to the system, which the filter would answer by ending the helper: heaps are never trimmed here (their
    // memory is kept for the next chunks rather than returned). AddressSanitizer's allocator has no such read and
    // answers mallopt with 0.
    if (!UNDER_ADDRESS_SANITIZER && ::mallopt(M_TRIM_THRESHOLD, INT_MAX) != 1)
        cannotFilter(EINVAL, "mallopt");
    // The C library looks at a stream's file (fstat) when it first buffers it, which the filter would answer by
    // ending the helper at a decoder's first print: standard output gets its buffer now. Standard error is
    // unbuffered and never looked at.
    if (std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ) != 0)
        cannotFilter(ENOMEM, "standard output's buffer");
    check(::seccomp_load(filter.get()), "seccomp_load");
}

}  // namespace orv::playback::isolated
