#pragma once
// A small tmpfs of its own on a fresh temporary folder, for the faults only a real file system
// gives: a disk that is full, one that turned read-only. Mounting needs root (CAP_SYS_ADMIN);
// where it is refused, `ok()` is false and `reason()` says why, for GTEST_SKIP. The process
// moves into a mount namespace of its own first where it can, so nothing it mounts is seen
// outside it, and the mount goes with the object either way.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "testing/temp_dir.hpp"

namespace testing_support {

class ScratchMount {
public:
    explicit ScratchMount(size_t bytes) {
        static const bool ownNamespace = [] {
            return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        }();
        (void)ownNamespace;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("spotless-test", dir_.str().c_str(), "tmpfs", 0, options.c_str()) != 0) {
            reason_ = std::string("cannot mount a tmpfs here (") + std::strerror(errno) + "); needs root";
            return;
        }
        mounted_ = true;
    }
    ~ScratchMount() {
        if (mounted_) ::umount2(dir_.str().c_str(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool ok() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& rel) const { return dir_.path() / rel; }

    // Every file on it keeps its bytes; nothing can be written any more, by root neither.
    bool remountReadOnly(std::string& why) {
        if (::mount(nullptr, dir_.str().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0) return true;
        why = std::string("cannot remount read-only: ") + std::strerror(errno);
        return false;
    }

    // Fills the disk to the last byte with one file; `makeRoom` removes it.
    void fill() {
        const std::string filler = (dir_.path() / ".filler").string();
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return;
        static const char block[4096] = {};
        for (size_t chunk : {sizeof block, size_t{1}})
            while (::write(fd, block, chunk) == static_cast<ssize_t>(chunk)) {
            }
        ::close(fd);
    }
    void makeRoom() {
        std::error_code ec;
        std::filesystem::remove(dir_.path() / ".filler", ec);
    }

private:
    TempDir dir_;
    bool mounted_ = false;
    std::string reason_;
};

}  // namespace testing_support
