#pragma once

// Included once by each transfer test program that starts child programs
// through QProcess (the fixture server, ffmpeg, the tool probes).
//
// QProcess starts children with clone(CLONE_VM | CLONE_VFORK). The race
// checker's clone hook then runs its after-fork bookkeeping inside the shared
// address space and corrupts the parent's state, after which it reports races
// on properly locked data. Under the race checker these programs send clone
// straight to the C library.

#if defined(__SANITIZE_THREAD__)
#include <dlfcn.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
    static const Clone real = reinterpret_cast<Clone>(dlsym(dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD), "clone"));
    va_list rest;
    va_start(rest, arg);
    void *parentTid = va_arg(rest, void *);
    void *tls = va_arg(rest, void *);
    void *childTid = va_arg(rest, void *);
    va_end(rest);
    return real(fn, stack, flags, arg, parentTid, tls, childTid);
}
#endif
