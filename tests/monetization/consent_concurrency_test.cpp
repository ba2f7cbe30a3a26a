// The consent flow against a messaging-platform client that answers from its own free-running
// thread, as the real one may: nothing orders its writes with the main thread's frames (the
// sandbox's hand-over would). Run under the thread sanitizer (tsan preset, filter '*Concurrency*').
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client_runtime_fixture.hpp"
#include "engine/core/process.hpp"
#include "monetization/configurations/monetization_preferences.hpp"
#include "monetization/consent/consent_manager.hpp"

using Monetization::Runtime::MonetizationPreferences;
using Monetization::Runtime::Consent::AdmobConsentManagement;
using Monetization::Runtime::Consent::ConsentManager;
namespace ump = clients::ump;

namespace {

// Answers the update on a thread of its own, at once; keeps the form's listener until the test
// answers it (again from a thread of its own).
class ThreadedConsent : public ump::ConsentInformation {
public:
    explicit ThreadedConsent(bool answerAtOnce) : answerAtOnce_(answerAtOnce) {}
    ~ThreadedConsent() override { join(); }

    void RequestConsentInfoUpdate(const ump::ConsentRequestParameters&, ump::SuccessListener onSuccess,
                                  ump::FailureListener) override {
        std::lock_guard lock(mutex_);
        if (answerAtOnce_)
            threads_.emplace_back([onSuccess] { onSuccess(); });
        else
            update_ = std::move(onSuccess);
    }
    bool CanRequestAds() const override { return false; }
    ump::ConsentStatus GetConsentStatus() const override { return ump::ConsentStatus::REQUIRED; }
    ump::PrivacyOptionsRequirementStatus GetPrivacyOptionsRequirementStatus() const override {
        return ump::PrivacyOptionsRequirementStatus::REQUIRED;
    }
    void LoadAndShowConsentFormIfRequired(ump::OnConsentFormDismissedListener listener) override {
        std::lock_guard lock(mutex_);
        form_ = std::move(listener);
        formRequested_ = true;
    }
    void ShowPrivacyOptionsForm(ump::OnConsentFormDismissedListener listener) override {
        std::lock_guard lock(mutex_);
        threads_.emplace_back([listener] { listener(std::nullopt); });
    }

    bool formRequested() const {
        std::lock_guard lock(mutex_);
        return formRequested_;
    }
    // The user answers: the listener runs on a new thread.
    void answerForm() {
        std::lock_guard lock(mutex_);
        auto form = form_;
        threads_.emplace_back([form] {
            if (form) form(std::nullopt);
        });
    }
    // A held update answer, delivered on a new thread.
    void answerUpdate() {
        std::lock_guard lock(mutex_);
        auto update = update_;
        threads_.emplace_back([update] {
            if (update) update();
        });
    }
    void join() {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        for (auto& t : threads) t.join();
    }

private:
    const bool answerAtOnce_;
    mutable std::mutex mutex_;
    std::vector<std::thread> threads_;
    ump::SuccessListener update_;
    ump::OnConsentFormDismissedListener form_;
    bool formRequested_ = false;
};

class ConsentConcurrencyTest : public runtime_testing::RuntimeTest {
protected:
    ~ConsentConcurrencyTest() override {
        if (client) client->join();
        clients::UnbindClients();
    }
    void bindClient(bool answerAtOnce) {
        client = std::make_shared<ThreadedConsent>(answerAtOnce);
        clients::ClientSet set;
        set.consent = client;
        clients::BindClients(set);
    }
    AdmobConsentManagement& flow() { return static_cast<AdmobConsentManagement&>(ConsentManager::UMP()); }
    void startFlow() {
        ConsentManager::UMP().Initialize({}, [this](const std::string& m) {
            std::lock_guard lock(responsesMutex);
            responses.push_back(m);
        });
    }

    std::shared_ptr<ThreadedConsent> client;
    std::mutex responsesMutex;
    std::vector<std::string> responses;  // written on the client's threads
};

TEST_F(ConsentConcurrencyTest, TheFormRequestedOnTheClientThreadFreezesTheGameAtTheNextLossOfFocus) {
    bindClient(true);
    startFlow();
    // The main thread loses focus again and again (as under the runtime object's focus events)
    // while the client's thread marks the form as requested and asks for it.
    bool frozen = false;
    for (long i = 0; i < 50'000'000 && !frozen; ++i) {
        flow().FreezeTimeScaleOnConsentShow(false);
        frozen = world.time().timeScale == 0.0f;
        if (!frozen) std::this_thread::yield();
    }
    ASSERT_TRUE(frozen);
    client->join();
    EXPECT_TRUE(client->formRequested());
    EXPECT_FALSE(flow().tryingToLoadAndShowConsent.load());
    // Taken once: a later loss of focus changes nothing.
    world.time().timeScale = 0.25f;
    flow().FreezeTimeScaleOnConsentShow(false);
    EXPECT_EQ(world.time().timeScale, 0.25f);
    world.time().timeScale = 0;

    client->answerForm();
    client->join();
    {
        std::lock_guard lock(responsesMutex);
        EXPECT_EQ(responses, std::vector<std::string>{"Obtained Successfully"});
    }
    EXPECT_TRUE(MonetizationPreferences::HasUserConsent.Get());
    // The restore is handed to the main thread.
    frame();
    EXPECT_EQ(world.time().timeScale, 1.0f);
}

TEST_F(ConsentConcurrencyTest, AnAnswerArrivingAfterTheFlowIsGoneTouchesNothing) {
    bindClient(false);
    startFlow();
    // A new app instance drops the runtime's managers; the client still holds the first one's
    // listener and answers late.
    engine::ProcessRegistry::resetAll();
    client->answerUpdate();
    client->join();
    EXPECT_FALSE(client->formRequested());
    const auto lines = linesOf("runtime_log", "line");
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "[Consent] Trying to load and show consent form."), lines.end());
    std::lock_guard lock(responsesMutex);
    EXPECT_TRUE(responses.empty());
}

}  // namespace
