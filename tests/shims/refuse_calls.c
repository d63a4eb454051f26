/* Makes chosen calls of eventfd() and pthread_create() fail as a system out
 * of descriptors or threads would, so that tests can see what the library
 * does then. Loaded with LD_PRELOAD; a test arms it through the functions
 * below, which it looks up with dlsym(). Unarmed, every call goes through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <string.h>
#include <sys/eventfd.h>

struct Plan {
    int passes;   /* calls still let through before the failures start */
    int failures; /* calls still to fail; -1: every call from then on */
};

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static struct Plan g_eventfd;
static struct Plan g_threads;

static int TakeFailure(struct Plan* plan) {
    int fail = 0;
    pthread_mutex_lock(&g_lock);
    if (plan->failures != 0) {
        if (plan->passes > 0) {
            --plan->passes;
        } else {
            fail = 1;
            if (plan->failures > 0) --plan->failures;
        }
    }
    pthread_mutex_unlock(&g_lock);
    return fail;
}

static void Arm(struct Plan* plan, int passes, int failures) {
    pthread_mutex_lock(&g_lock);
    plan->passes = passes;
    plan->failures = failures;
    pthread_mutex_unlock(&g_lock);
}

/* After `passes` more calls, fail `failures` calls (-1: all); (0, 0) disarms. */
void qzdev_refuse_eventfd(int passes, int failures) { Arm(&g_eventfd, passes, failures); }
void qzdev_refuse_pthread_create(int passes, int failures) { Arm(&g_threads, passes, failures); }

/* The next definition after this library's, looked up once under the lock. */
static void* Real(void** cache, const char* name) {
    pthread_mutex_lock(&g_lock);
    if (*cache == NULL) *cache = dlsym(RTLD_NEXT, name);
    void* real = *cache;
    pthread_mutex_unlock(&g_lock);
    return real;
}

int eventfd(unsigned int initval, int flags) {
    static void* cache;
    if (TakeFailure(&g_eventfd)) {
        errno = EMFILE;
        return -1;
    }
    void* symbol = Real(&cache, "eventfd");
    int (*real)(unsigned int, int);
    memcpy(&real, &symbol, sizeof real); /* ISO C has no cast from object to function pointer */
    return real(initval, flags);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    typedef int (*Create)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static void* cache;
    if (TakeFailure(&g_threads)) return EAGAIN;
    void* symbol = Real(&cache, "pthread_create");
    Create real;
    memcpy(&real, &symbol, sizeof real);
    return real(thread, attr, start, arg);
}
