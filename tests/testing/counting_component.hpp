/*
 * Appends one word to a shared log for each callback or method call, so a test can check both how
 * often calls came and in what order. Four lifecycle callbacks also run a hook the test may set,
 * which lets it act from inside that moment.
 */
#pragma once
// A component that records every lifecycle call and contact/pointer message it receives; the
// engine's contract tests are written against it.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/reflection.hpp"

struct Counting : engine::Component {
    std::vector<std::string> log;
    // An empty hook is skipped. A set one runs after its callback has logged, so an onAwake that
    // calls Bump leaves "awake", then "Bump".
    std::function<void()> onAwake, onStarted, onUpdated, onDestroyed;
    int bumps = 0;
    int lastArg = 0;
    std::string lastOther;

    // Matches whole entries: a log of Bump, BumpBy, Bump gives 2 for "Bump".
    int count(const std::string& what) const { return static_cast<int>(std::count(log.begin(), log.end(), what)); }

    void awake() override {
        log.push_back("awake");
        if (onAwake) onAwake();
    }
    void onEnable() override { log.push_back("onEnable"); }
    void start() override {
        log.push_back("start");
        if (onStarted) onStarted();
    }
    void update() override {
        log.push_back("update");
        if (onUpdated) onUpdated();
    }
    void onDisable() override { log.push_back("onDisable"); }
    void onDestroy() override {
        log.push_back("onDestroy");
        if (onDestroyed) onDestroyed();
    }
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
    void onCollisionEnter(engine::Collider& other) override;
    void onPointerDown() override { log.push_back("pointerDown"); }
    void onPointerDrag() override { log.push_back("pointerDrag"); }
    void onPointerUp() override { log.push_back("pointerUp"); }
    void onPointerUpAsButton() override { log.push_back("pointerUpAsButton"); }
    void onApplicationPause(bool p) override { log.push_back(p ? "pause" : "resume"); }
    void onApplicationFocus(bool f) override { log.push_back(f ? "focus" : "blur"); }

    void Bump() {
        ++bumps;
        log.push_back("Bump");
    }
    // Logs once whatever n is: from zero, BumpBy(3) leaves bumps at 3 with one entry.
    void BumpBy(int n) {
        bumps += n;
        lastArg = n;
        log.push_back("BumpBy");
    }
};

void registerCountingComponent();
