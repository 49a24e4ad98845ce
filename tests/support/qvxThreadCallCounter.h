// Counts what one thread asks of the heap and of the file system, for tests
// that check a real-time path does neither: every malloc, calloc, realloc,
// aligned allocation and free of the process, and every open of a file
// (open, openat, fopen and their 64-bit names), passes through here, and is
// counted when the calling thread is watched. It replaces the C library's
// own entry points, so include it in exactly one source file of a test
// executable, and link that executable with its symbols exported (CMake's
// ENABLE_EXPORTS), so that the shared libraries' calls (wxWidgets,
// libstdc++) come here too.
//
// Sanitizer runtimes bring allocators and interceptors of their own: there
// nothing is replaced and counting() answers false.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QVX_THREAD_CALLS_COUNTED 0
#else
#define QVX_THREAD_CALLS_COUNTED 1
#endif

namespace qvxThreadCalls {

// Trivial thread-locals of the executable: the allocator may read them
// before the thread's first allocation.
inline thread_local bool t_watched = false;
inline thread_local long t_heap = 0;    // allocations and reallocations
inline thread_local long t_frees = 0;   // blocks given back
inline thread_local long t_opens = 0;   // files opened

inline constexpr bool counting() { return QVX_THREAD_CALLS_COUNTED != 0; }

// Watches the calling thread while it lives; the counts are this thread's.
class Watch {
public:
    Watch() : m_heap(t_heap), m_frees(t_frees), m_opens(t_opens) { t_watched = true; }
    ~Watch() { t_watched = false; }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    long heap() const { return t_heap - m_heap; }
    long frees() const { return t_frees - m_frees; }
    long opens() const { return t_opens - m_opens; }

private:
    long m_heap;
    long m_frees;
    long m_opens;
};

}  // namespace qvxThreadCalls

#if QVX_THREAD_CALLS_COUNTED

#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace qvxThreadCalls {
inline void noteHeap()
{
    if (t_watched)
        ++t_heap;
}
inline void noteOpen()
{
    if (t_watched)
        ++t_opens;
}
// The mode argument is there only when a file may be created.
inline int openAt(int dir, const char* path, int flags, va_list args)
{
    const mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
    return int(syscall(SYS_openat, dir, path, flags, mode));
}
using FileOpener = FILE* (*)(const char*, const char*);
inline FileOpener realFopen()
{
    static const FileOpener real = reinterpret_cast<FileOpener>(dlsym(RTLD_NEXT, "fopen"));
    return real;
}
}  // namespace qvxThreadCalls

extern "C" {
void* malloc(size_t n)
{
    qvxThreadCalls::noteHeap();
    return __libc_malloc(n);
}
void* calloc(size_t count, size_t n)
{
    qvxThreadCalls::noteHeap();
    return __libc_calloc(count, n);
}
void* realloc(void* p, size_t n)
{
    qvxThreadCalls::noteHeap();
    return __libc_realloc(p, n);
}
void free(void* p)
{
    if (p && qvxThreadCalls::t_watched)
        ++qvxThreadCalls::t_frees;
    __libc_free(p);
}
void* memalign(size_t alignment, size_t n)
{
    qvxThreadCalls::noteHeap();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n)
{
    qvxThreadCalls::noteHeap();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n)
{
    qvxThreadCalls::noteHeap();
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return 22;   // EINVAL
    void* p = __libc_memalign(alignment, n);
    if (!p && n)
        return 12;   // ENOMEM
    *out = p;
    return 0;
}

// The file-offset switch renames the declarations of <fcntl.h> and
// <stdio.h>: each entry point is defined under its own symbol name.
int qvxCountedOpen(const char*, int, ...) __asm__("open");
int qvxCountedOpen64(const char*, int, ...) __asm__("open64");
int qvxCountedOpenAt(int, const char*, int, ...) __asm__("openat");
int qvxCountedOpenAt64(int, const char*, int, ...) __asm__("openat64");
FILE* qvxCountedFopen(const char*, const char*) __asm__("fopen");
FILE* qvxCountedFopen64(const char*, const char*) __asm__("fopen64");

int qvxCountedOpen(const char* path, int flags, ...)
{
    qvxThreadCalls::noteOpen();
    va_list args;
    va_start(args, flags);
    const int fd = qvxThreadCalls::openAt(AT_FDCWD, path, flags, args);
    va_end(args);
    return fd;
}
int qvxCountedOpen64(const char* path, int flags, ...)
{
    qvxThreadCalls::noteOpen();
    va_list args;
    va_start(args, flags);
    const int fd = qvxThreadCalls::openAt(AT_FDCWD, path, flags, args);
    va_end(args);
    return fd;
}
int qvxCountedOpenAt(int dir, const char* path, int flags, ...)
{
    qvxThreadCalls::noteOpen();
    va_list args;
    va_start(args, flags);
    const int fd = qvxThreadCalls::openAt(dir, path, flags, args);
    va_end(args);
    return fd;
}
int qvxCountedOpenAt64(int dir, const char* path, int flags, ...)
{
    qvxThreadCalls::noteOpen();
    va_list args;
    va_start(args, flags);
    const int fd = qvxThreadCalls::openAt(dir, path, flags, args);
    va_end(args);
    return fd;
}
FILE* qvxCountedFopen(const char* path, const char* mode)
{
    qvxThreadCalls::noteOpen();
    return qvxThreadCalls::realFopen()(path, mode);
}
FILE* qvxCountedFopen64(const char* path, const char* mode)
{
    qvxThreadCalls::noteOpen();
    return qvxThreadCalls::realFopen()(path, mode);
}
}

#endif
