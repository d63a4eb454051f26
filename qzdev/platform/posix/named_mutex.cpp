// The named mutex as a robust, process-shared pthread mutex in a file of
// the user's own.
//
// - The file is "<name>" in the user's runtime directory ($XDG_RUNTIME_DIR,
//   which only its user may write, so nobody else can create the file
//   first), else the POSIX shared-memory object "/<name>.<uid>", which any
//   user could create first. Its mode is 0600: the mutex serialises the
//   processes of one user, and no other user can open it. An existing file
//   that another user owns, or whose mode is wider, is refused; a refused or
//   unusable runtime directory leaves the shared-memory object.
// - The object is never unlinked: a process starting later would otherwise
//   create a second mutex beside the one others still hold.
// - Initialisation runs under flock() on the object and publishes a "ready"
//   word with release semantics, so two processes starting at once cannot
//   both initialise it; a process that died half-way leaves "ready" unset
//   and the next one initialises it afresh (nobody can have used it yet).
// - Like a Windows mutex it belongs to a thread and may be taken again by
//   that thread (recursive), and a holder that died leaves it to the next
//   locker, which makes it consistent and has it.
// - Each name is mapped once per process and the mapping is kept for the
//   life of the process, since threads may be waiting on it at any time.
#include "platform/named_mutex.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/debug_log.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace qzdev::platform {

namespace {

constexpr uint32_t kReady = 0x514D5831;  // "QMX1"

struct SharedMutex {
    std::atomic<uint32_t> ready;  // kReady once `mutex` is initialised
    uint32_t layout;              // sizeof(SharedMutex): refuses a foreign layout (another ABI)
    pthread_mutex_t mutex;
};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the ready word is shared between processes");

bool InitialiseMutex(pthread_mutex_t& mutex) {
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) return false;
    const bool ok = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
                    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
                    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                    pthread_mutex_init(&mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    return ok;
}

// Only this user may have the object, and no one else may reach it.
bool OwnedPrivately(int fd, const std::string& object) {
    struct stat st {};
    if (fstat(fd, &st) < 0) return false;
    if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        DebugLog("named mutex %s refused: owner %u, mode %03o", object.c_str(), static_cast<unsigned>(st.st_uid),
                 static_cast<unsigned>(st.st_mode & 0777));
        return false;
    }
    // The umask may have taken the owner's own bits away at creation.
    return (st.st_mode & 0777) == 0600 || fchmod(fd, 0600) == 0;
}

SharedMutex* MapObject(int fd) {
    void* p = mmap(nullptr, sizeof(SharedMutex), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<SharedMutex*>(p);
}

off_t ObjectSize(int fd) {
    struct stat st {};
    return fstat(fd, &st) < 0 ? -1 : st.st_size;
}

// Called with the object's flock held.
SharedMutex* InitialiseUnderLock(int fd, const std::string& object) {
    const off_t size = ObjectSize(fd);
    if (size < 0) return nullptr;
    if (static_cast<size_t>(size) < sizeof(SharedMutex) && ftruncate(fd, sizeof(SharedMutex)) < 0) return nullptr;
    SharedMutex* shared = MapObject(fd);
    if (!shared) return nullptr;
    if (shared->ready.load(std::memory_order_acquire) != kReady) {
        if (!InitialiseMutex(shared->mutex)) {
            DebugLog("named mutex %s: cannot initialise", object.c_str());
            munmap(shared, sizeof(SharedMutex));
            return nullptr;
        }
        shared->layout = sizeof(SharedMutex);
        shared->ready.store(kReady, std::memory_order_release);
    }
    return shared;
}

// Where the object of a name lives.
struct Place {
    std::string object;  // the file's path, or the shared-memory name
    bool inRuntimeDir = false;
};

int OpenPlace(const Place& place) {
    if (place.inRuntimeDir) return open(place.object.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    return shm_open(place.object.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

SharedMutex* OpenObject(const Place& place) {
    const std::string& object = place.object;
    const int fd = OpenPlace(place);
    if (fd < 0) {
        DebugLog("named mutex %s: %s", object.c_str(), std::strerror(errno));
        return nullptr;
    }
    SharedMutex* shared = nullptr;
    if (OwnedPrivately(fd, object)) {
        // Ready already (the usual case): no need to take the flock.
        if (static_cast<size_t>(ObjectSize(fd)) >= sizeof(SharedMutex)) {
            shared = MapObject(fd);
            if (shared && shared->ready.load(std::memory_order_acquire) != kReady) {
                munmap(shared, sizeof(SharedMutex));
                shared = nullptr;
            }
        }
        if (!shared) {
            int locked;
            while ((locked = flock(fd, LOCK_EX)) < 0 && errno == EINTR) {
            }
            if (locked == 0) {
                shared = InitialiseUnderLock(fd, object);
                flock(fd, LOCK_UN);
            }
        }
    }
    close(fd);  // the mapping stays
    if (shared && shared->layout != sizeof(SharedMutex)) {
        DebugLog("named mutex %s: made by a process of another layout", object.c_str());
        munmap(shared, sizeof(SharedMutex));
        return nullptr;
    }
    return shared;
}

// The user's runtime directory when it is what it must be: an absolute
// path to a directory of this user that nobody else may enter.
std::optional<std::string> RuntimeDirectory() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (dir == nullptr || dir[0] != '/') return std::nullopt;
    struct stat st {};
    if (stat(dir, &st) < 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        DebugLog("named mutex: XDG_RUNTIME_DIR=%s is no private directory of this user", dir);
        return std::nullopt;
    }
    return std::string(dir);
}

// One mapping per object for the life of the process; never unmapped. A
// failure is not remembered: the next open tries again.
SharedMutex* MappingFor(const Place& place) {
    static std::mutex guard;
    static auto* mappings = new std::map<std::string, SharedMutex*>;
    std::lock_guard lock(guard);
    if (const auto it = mappings->find(place.object); it != mappings->end()) return it->second;
    SharedMutex* shared = OpenObject(place);
    if (shared) mappings->emplace(place.object, shared);
    return shared;
}

timespec MonotonicDeadline(std::chrono::milliseconds timeout) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const long long ms = timeout.count() > 0 ? timeout.count() : 0;
    deadline.tv_sec += static_cast<time_t>(ms / 1000);
    deadline.tv_nsec += static_cast<long>((ms % 1000) * 1000000);
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

// The deadline is on the monotonic clock, so a change of the wall clock
// neither shortens nor stretches the wait. ThreadSanitizer does not
// intercept pthread_mutex_clocklock, so the lock is described to it.
int LockWithin(pthread_mutex_t& mutex, std::chrono::milliseconds timeout) {
    // A free mutex, as nearly always, is taken without reading the clock.
    const int atOnce = pthread_mutex_trylock(&mutex);
    if (atOnce != EBUSY) return atOnce;
    const timespec deadline = MonotonicDeadline(timeout);
#if defined(__SANITIZE_THREAD__)
    __tsan_mutex_pre_lock(&mutex, __tsan_mutex_try_lock);
#endif
    const int result = pthread_mutex_clocklock(&mutex, CLOCK_MONOTONIC, &deadline);
#if defined(__SANITIZE_THREAD__)
    const bool acquired = result == 0 || result == EOWNERDEAD;
    __tsan_mutex_post_lock(&mutex, __tsan_mutex_try_lock | (acquired ? 0 : __tsan_mutex_try_lock_failed), 0);
#endif
    return result;
}

// A pthread mutex locked against a deadline on the monotonic clock. A
// shared one lives in a mapping that is never unmapped and outlives the
// object; a process mutex is the object's own.
class TimedMutex final : public NamedMutex {
public:
    TimedMutex(pthread_mutex_t* mutex, std::string object) : mutex_(mutex), object_(std::move(object)) {}
    explicit TimedMutex(std::unique_ptr<pthread_mutex_t> own)
        : mutex_(own.get()), object_("of this process"), own_(std::move(own)) {}
    ~TimedMutex() override {
        if (own_) pthread_mutex_destroy(own_.get());
    }

    bool lockFor(std::chrono::milliseconds timeout) override {
        const int result = LockWithin(*mutex_, timeout);
        if (result == 0) return true;
        if (result == EOWNERDEAD) {
            // The holder died: the mutex is ours, as a wait on an abandoned
            // Windows mutex succeeds. It only orders the input callbacks, so
            // a dead holder leaves no shared state half-changed.
            DebugNote("named mutex %s: recovered from a holder that died", object_.c_str());
            pthread_mutex_consistent(mutex_);
            return true;
        }
        if (result != ETIMEDOUT) DebugLog("named mutex %s: lock failed: %s", object_.c_str(), std::strerror(result));
        return false;
    }

    void unlock() override { pthread_mutex_unlock(mutex_); }

private:
    pthread_mutex_t* const mutex_;
    const std::string object_;
    std::unique_ptr<pthread_mutex_t> own_;
};

}  // namespace

std::unique_ptr<NamedMutex> OpenNamedMutex(const std::string& name) {
    const std::string shmObject = "/" + name + "." + std::to_string(geteuid());
    if (name.empty() || name.find('/') != std::string::npos || shmObject.size() > NAME_MAX) {
        DebugLog("named mutex: unusable name \"%s\"", name.c_str());
        return nullptr;
    }
    std::vector<Place> places;
    if (const auto dir = RuntimeDirectory()) places.push_back({*dir + "/" + name, true});
    places.push_back({shmObject, false});
    for (const Place& place : places)
        if (SharedMutex* shared = MappingFor(place)) return std::make_unique<TimedMutex>(&shared->mutex, place.object);
    return nullptr;
}

void RemoveNamedMutex(const std::string& name) {
    if (const auto dir = RuntimeDirectory()) unlink((*dir + "/" + name).c_str());
    shm_unlink(("/" + name + "." + std::to_string(geteuid())).c_str());
}

std::unique_ptr<NamedMutex> MakeProcessMutex() {
    auto mutex = std::make_unique<pthread_mutex_t>();
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) return nullptr;
    const bool ok =
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 && pthread_mutex_init(mutex.get(), &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    if (!ok) return nullptr;
    return std::make_unique<TimedMutex>(std::move(mutex));
}

}  // namespace qzdev::platform
