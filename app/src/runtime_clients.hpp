#pragma once
// The vendor clients of every launch: the sandbox clients of one profile, bound before the first
// scene of each app instance loads (so the runtime's start-up finds them), with the runtime's
// bootstrap and the scenario steps that drive them.
#include <string>

// Checks that `profile` (a name under assets/sandbox/ or a file) can be read from `assetsRoot`
// and registers the per-launch binding and the runtime's start-up; false, with the message on
// stderr, when the profile is unusable.
bool registerRuntimeClients(const std::string& assetsRoot, const std::string& profile);
