#pragma once
// The vibration service over the Android vibrator, gated by the stored "Vib" setting (1 on;
// anything else, including absent, is off). On first use in a run it obtains the engine's player
// class, its current activity and the activity's "vibrator" system service, and keeps the three
// handles for the rest of the run. Java failures are logged and absorbed.
#include <cstdint>
#include <vector>

class Vibration {
public:
    Vibration() = delete;

    // Durations the game uses.
    static constexpr int64_t kButtonMs = 30;
    static constexpr int64_t kWarningMs = 50;
    static constexpr int64_t kSwitchOnMs = 50;
    static constexpr int64_t kLoopStepMs = 15;
    // What the parameterless Vibrate() asks for when the vibrator has no vibrate() of its own.
    static constexpr int64_t kDefaultMs = 400;

    // Vibrates `milliseconds` when "Vib" is exactly 1.
    static void Vibrate(int64_t milliseconds);
    // Vibrates a pattern (even entries wait, odd entries vibrate) when "Vib" is exactly 1;
    // `repeat` is the index to repeat from, -1 for none.
    static void Vibrate(const std::vector<int64_t>& pattern, int32_t repeat);
    // The vibrator's own vibrate(); falls back to kDefaultMs when it has none. Gated by "Vib".
    static void Vibrate();
    // Stops any vibration, whatever the setting.
    static void Cancel();
    static bool HasVibrator() { return true; }
    static bool isAndroid() { return true; }

    // True when vibration is switched on ("Vib" == 1).
    static bool Enabled();
};
