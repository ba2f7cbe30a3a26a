// A browser page starts no programs: the host's system opener and network-settings command
// report that they could not start (as on a desktop without them), and addresses open in a tab
// through the opener the web entry point installs.
#include <spawn.h>

#include <cerrno>

extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                            char* const[], char* const[]) {
    return ENOSYS;
}
