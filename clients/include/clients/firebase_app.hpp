#pragma once
// The Firebase app client: the dependency check that must succeed before any Firebase service is
// used. Shaped after the Firebase SDK's availability check.
#include "clients/future.hpp"

namespace clients::firebase {

// The answer of the dependency check.
enum Availability {
    kAvailabilityAvailable,
    kAvailabilityUnavailableDisabled,
    kAvailabilityUnavailableInvalid,
    kAvailabilityUnavailableMissing,
    kAvailabilityUnavailablePermissions,
    kAvailabilityUnavailableUpdateRequired,
    kAvailabilityUnavailableUpdating,
    kAvailabilityUnavailableOther,
};
const char* AvailabilityName(Availability a);

class App {
public:
    virtual ~App() = default;
    // Checks (and where possible fixes) the services Firebase needs; completes with the answer.
    virtual Future<Availability> CheckAndFixDependenciesAsync() = 0;
};

}  // namespace clients::firebase
