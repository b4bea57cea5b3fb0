#include "sqlitefilelocks.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace db {

namespace {

#if defined(F_OFD_SETLK)

using FileKey = std::pair<dev_t, ino_t>;

// The descriptor whose open file description holds every lock this process takes on one file,
// and how many descriptors SQLite has open on the file. It is a duplicate of SQLite's first
// descriptor, so SQLite closing that one leaves the locks in place; it is closed with SQLite's
// last descriptor of the file, when a process's locks would end too.
struct LockHolder {
    int fd = -1;
    int opened = 0;
};

struct Registry {
    std::mutex mutex;
    std::map<FileKey, LockHolder> holders;
    std::map<int, FileKey> opened;  // SQLite's descriptors and their files
};

// Never destroyed: SQLite may close its files while the program's statics are torn down.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

int openFile(const char* path, int flags, int mode) {
    const int fd = ::open(path, flags, mode);
    if (fd < 0)
        return fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fd;
    const FileKey key{st.st_dev, st.st_ino};
    Registry& r = registry();
    const std::lock_guard guard(r.mutex);
    LockHolder& holder = r.holders[key];
    if (holder.fd < 0)
        // Above the standard streams, as SQLite keeps its own: nothing may ever write there.
        holder.fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ++holder.opened;
    r.opened[fd] = key;
    return fd;
}

int closeFile(int fd) {
    int holderFd = -1;
    {
        Registry& r = registry();
        const std::lock_guard guard(r.mutex);
        const auto it = r.opened.find(fd);
        if (it != r.opened.end()) {
            const auto holder = r.holders.find(it->second);
            if (holder != r.holders.end() && --holder->second.opened <= 0) {
                holderFd = holder->second.fd;
                r.holders.erase(holder);
            }
            r.opened.erase(it);
        }
    }
    if (holderFd >= 0)
        ::close(holderFd);
    return ::close(fd);
}

int descriptionCommand(int command) {
    switch (command) {
        case F_SETLK:
            return F_OFD_SETLK;
        case F_SETLKW:
            return F_OFD_SETLKW;
        case F_GETLK:
            return F_OFD_GETLK;
        default:
            return 0;
    }
}

// SQLite passes a struct flock to the lock commands and an int to the others (F_GETFD, F_SETFD).
int controlFile(int fd, int command, ...) {
    va_list args;
    va_start(args, command);
    const int lockCommand = descriptionCommand(command);
    if (lockCommand == 0) {
        const int value = va_arg(args, int);
        va_end(args);
        return ::fcntl(fd, command, value);
    }
    auto* request = va_arg(args, struct flock*);
    va_end(args);

    int holderFd = -1;
    {
        Registry& r = registry();
        const std::lock_guard guard(r.mutex);
        const auto it = r.opened.find(fd);
        if (it != r.opened.end()) {
            const auto holder = r.holders.find(it->second);
            if (holder != r.holders.end())
                holderFd = holder->second.fd;
        }
    }
    // A descriptor opened before the locks moved (or without a duplicate) keeps the process's.
    if (holderFd < 0)
        return ::fcntl(fd, command, request);
    struct flock lock = *request;
    lock.l_pid = 0;
    const int rc = ::fcntl(holderFd, lockCommand, &lock);
    if (rc != 0 && errno == EINVAL)
        return ::fcntl(fd, command, request);  // a kernel without them
    if (command == F_GETLK)
        *request = lock;
    return rc;
}

#endif

}  // namespace

void holdSqliteLocksPerFile() {
#if defined(F_OFD_SETLK)
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        // The calls belong to the unix file system layer; any other keeps its own locking.
        if (vfs == nullptr || vfs->iVersion < 3 || vfs->xSetSystemCall == nullptr ||
            std::strncmp(vfs->zName, "unix", 4) != 0)
            return;
        // Locks first: a file opened meanwhile is not yet known and keeps the process's locks.
        vfs->xSetSystemCall(vfs, "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(&controlFile));
        vfs->xSetSystemCall(vfs, "close", reinterpret_cast<sqlite3_syscall_ptr>(&closeFile));
        vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openFile));
    });
#endif
}

}  // namespace db
