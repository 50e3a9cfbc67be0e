// Read first by every source of the Linux stub built against musl (-include, see
// LzsfxFlags.cmake). The C++ library's headers on the system were configured for glibc and
// use a few of its names that musl's headers lack. The stub uses only the header-only part
// of the C++ library (strings, vectors, views, unique_ptr); what merely mentions these
// names (the stream, locale and thread declarations that <memory> brings along in C++20)
// is never called, and the C++ library's compiled part is never linked, so these only have
// to make the declarations compile.
#pragma once

#include <locale.h>
#include <pthread.h>
#include <time.h>

// glibc's version test, as the C++ library's OS settings ask it: not glibc.
#define __GLIBC_PREREQ(major, minor) 0

// glibc's name of locale_t.
typedef locale_t __locale_t;

// The character class bits of glibc's <ctype.h> (little-endian), which the C++ library's
// ctype_base takes over as its masks.
enum {
  _ISupper = 0x100,
  _ISlower = 0x200,
  _ISalpha = 0x400,
  _ISdigit = 0x800,
  _ISxdigit = 0x1000,
  _ISspace = 0x2000,
  _ISprint = 0x4000,
  _ISgraph = 0x8000,
  _ISblank = 0x1,
  _IScntrl = 0x2,
  _ISpunct = 0x4,
  _ISalnum = 0x8,
};

#ifdef __cplusplus
extern "C" {
#endif
// A glibc extension that the C++ library's condition variable calls; declared only.
int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock,
                           const struct timespec* until);
#ifdef __cplusplus
}
#endif
