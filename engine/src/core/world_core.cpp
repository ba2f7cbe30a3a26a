/*
 * Keeps the objects and components of one world and drives their life cycle: creation, activation,
 * start, update, suspension and destruction. Objects live in generation-checked slots, while
 * order_ and components_ hold plain pointers in creation and attachment order. Destroying
 * something nulls its entry in those lists, and compact() later closes the gaps, so loops by index
 * keep their place while callbacks run. destroy() only queues; processDestroys() carries the
 * requests out. Between beginLoadBatch() and the matching endLoadBatch(), new objects stay
 * inactive and their callbacks wait until the whole batch exists.
 */
#include "engine/core/world_core.hpp"

#include <algorithm>
#include <atomic>

#include "engine/core/process.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/core/trace.hpp"

namespace engine {
namespace {
// Read from any thread (tagged lines logged on client threads find their world through it).
std::atomic<WorldCore*> g_current{nullptr};
}  // namespace

WorldCore* WorldCore::current() { return g_current.load(std::memory_order_acquire); }

// The world becomes current before its services are built, replacing whichever world was current
// until then.
WorldCore::WorldCore(World& world, WorldOptions options) : world_(world), options_(std::move(options)) {
    ProcessRegistry::resetAll();
    makeCurrent();
    trace_ = std::make_unique<Trace>();
    // Entries may be recorded on other threads while the main thread advances the clock.
    trace_->setClock([this] { return clockStamp(); });
    random_ = std::make_unique<Random>(options_.seed);
    scheduler_ = std::make_unique<Scheduler>(*this);
}

WorldCore::~WorldCore() { releaseCurrent(); }

void WorldCore::makeCurrent() { g_current.store(this, std::memory_order_release); }

// Clears the pointer only if it still names this world, so destroying an old world after a newer
// one became current leaves the newer one in place. The exchange needs a local copy because it
// overwrites its expected value on failure.
void WorldCore::releaseCurrent() {
    WorldCore* self = this;
    g_current.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

// Only roots are destroyed here, as each takes its subtree with it. Destroying objects or
// components uses scheduler_, so neither may happen once this has run.
void WorldCore::destroyAllObjects() {
    // Objects go first (their components may still talk to services), then what they scheduled.
    for (auto* o : order_)
        if (o && !o->transform().parent()) destroyImmediate(o);
    scheduler_.reset();
}

// Matches the exact registered type: asking for a base class does not find a service registered
// under a derived one. The result is untyped, so the caller must cast it back to the type it asked
// for.
void* WorldCore::findService(const std::type_info& type) const {
    for (const auto& s : services_)
        if (*s.type == type) return s.service;
    return nullptr;
}

// Copies frame number and time together under the lock, so clockStamp() on another thread cannot
// pair the frame of one tick with the time of another. Trace entries carry the last published
// stamp, not the live time_.
void WorldCore::publishClock() {
    std::lock_guard lock(stampMutex_);
    stamp_ = {time_.frameCount, time_.time};
}

// ---- objects ------------------------------------------------------------------------------------

GameObject* WorldCore::createObject(std::string name, Transform* parent) {
    uint32_t slot;
    // A freed slot is reused with the generation that destruction raised. If slot 3 held
    // generation 5, the next object there gets {3, 6}, and an old {3, 5} no longer resolves.
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    auto obj = std::make_unique<GameObject>(*this, std::move(name));
    obj->ref_ = {slot, slots_[slot].generation};
    GameObject* raw = obj.get();
    slots_[slot].object = std::move(obj);
    order_.push_back(raw);
    ++liveObjects_;
    if (parent) {
        raw->transform_.parent_ = &parent->gameObject();
        parent->children_.push_back(raw);
        raw->transform_.moved();
    }
    // In a batch the active state is left unsettled, since the parent's own state may not be known
    // yet; endLoadBatch() works it out.
    if (loadBatch_ > 0) {
        batch_.push_back(raw);
    } else {
        const bool parentActive = !parent || parent->gameObject().activeInHierarchy();
        raw->activeInHierarchy_ = parentActive && raw->activeSelf_;
    }
    return raw;
}

GameObject* WorldCore::resolve(ObjectRef ref) const {
    if (ref.slot >= slots_.size()) return nullptr;
    const Slot& s = slots_[ref.slot];
    if (s.generation != ref.generation || !s.object) return nullptr;
    return s.object.get();
}

// Unlike find() and findWithTag(), this also returns inactive objects. An object queued by
// destroy() is still found until the queue is processed.
GameObject* WorldCore::findById(std::string_view id) const {
    if (id.empty()) return nullptr;
    for (auto* o : order_)
        if (o && o->id_ == id) return o;
    return nullptr;
}

GameObject* WorldCore::find(std::string_view name) const {
    for (auto* o : order_)
        if (o && o->activeInHierarchy_ && o->name_ == name) return o;
    return nullptr;
}

std::vector<GameObject*> WorldCore::findWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto* o : order_)
        if (o && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o);
    return out;
}

std::vector<GameObject*> WorldCore::objects() const {
    std::vector<GameObject*> out;
    out.reserve(liveObjects_);
    for (auto* o : order_)
        if (o) out.push_back(o);
    return out;
}

void WorldCore::destroy(GameObject* obj, float delay) {
    if (!obj || obj->destroyRequested_) return;
    // A delayed request does not set destroyRequested_, so an earlier or immediate one can still
    // overtake it. At time 10 a delay of 2 gives a due time of 12; if the object is gone by then,
    // its reference resolves to null and the entry is dropped.
    if (delay > 0) {
        timedDestroys_.push_back({obj->ref(), time_.time + delay});
        return;
    }
    obj->destroyRequested_ = true;
    pendingDestroy_.push_back(obj->ref());
}

void WorldCore::destroy(Component* c) {
    if (!c || c->destroyRequested_) return;
    c->destroyRequested_ = true;
    pendingComponentDestroy_.push_back(c);
}

void WorldCore::onComponentAttached(Component& c) {
    c.worldIndex_ = components_.size();
    components_.push_back(&c);
    componentAttached(c);
    GameObject& o = c.gameObject();
    // On an inactive object or during a batch nothing is called here; activateComponents() makes
    // up for it later. The flags are set before each callback so that a nested activation does not
    // call it twice, and the state is read again after awake() because that may disable or destroy
    // the component.
    if (o.activeInHierarchy_ && loadBatch_ == 0) {
        c.awoken_ = true;
        c.awake();
        if (c.enabled_ && !c.destroyed_ && o.activeInHierarchy_) {
            c.enableCalled_ = true;
            c.onEnable();
            startQueue_.push_back(&c);
        }
    }
}

void WorldCore::onComponentEnabledChanged(Component& c) {
    GameObject& o = c.gameObject();
    if (!o.activeInHierarchy_ || c.destroyed_) return;
    if (c.enabled_ && !c.enableCalled_) {
        c.enableCalled_ = true;
        c.onEnable();
        // A component disabled and enabled again before its first start is queued twice;
        // runStartAndUpdate() skips the second entry because started_ is set by then.
        if (!c.started_) startQueue_.push_back(&c);
    } else if (!c.enabled_ && c.enableCalled_) {
        c.enableCalled_ = false;
        c.onDisable();
    }
}

void WorldCore::setActive(GameObject& o, bool active) {
    if (o.activeSelf_ == active) return;
    o.activeSelf_ = active;
    // An object still in the batch only records its own flag, which endLoadBatch() reads when it
    // settles the hierarchy.
    if (loadBatch_ > 0 && std::find(batch_.begin(), batch_.end(), &o) != batch_.end()) return;
    GameObject* p = o.transform_.parent_;
    refreshActive(o, !p || p->activeInHierarchy_);
}

void WorldCore::reparented(GameObject& o) {
    if (loadBatch_ > 0) return;
    GameObject* p = o.transform_.parent_;
    refreshActive(o, !p || p->activeInHierarchy_);
}

// An object is active only if its own flag and its parent's state both are. The walk goes on into
// the children even when this object's state did not change, and callbacks run on a parent before
// its children.
void WorldCore::refreshActive(GameObject& o, bool parentActive) {
    const bool now = parentActive && o.activeSelf_;
    if (now != o.activeInHierarchy_) {
        o.activeInHierarchy_ = now;
        if (now)
            activateComponents(o);
        else
            deactivateComponents(o);
    }
    // Callbacks may re-parent or deactivate; walk a copy and re-read the state.
    auto children = o.transform_.children_;
    for (auto* ch : children)
        if (ch->transform_.parent_ == &o) refreshActive(*ch, o.activeInHierarchy_);
}

void WorldCore::activateComponents(GameObject& o) {
    // Index loop: awake may add components to this object.
    for (size_t i = 0; i < o.components_.size() && o.activeInHierarchy_; ++i) {
        Component& c = *o.components_[i];
        if (c.destroyed_) continue;
        if (!c.awoken_) {
            c.awoken_ = true;
            c.awake();
        }
        if (c.enabled_ && !c.enableCalled_ && o.activeInHierarchy_) {
            c.enableCalled_ = true;
            c.onEnable();
            if (!c.started_) startQueue_.push_back(&c);
        }
    }
}

void WorldCore::deactivateComponents(GameObject& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.enableCalled_) {
            c.enableCalled_ = false;
            c.onDisable();
        }
    }
    // Whatever the scheduler runs for this object stops with deactivation, and activating it again
    // does not bring it back.
    scheduler_->stopAllOn(o.ref());
}

void WorldCore::beginLoadBatch() { ++loadBatch_; }

void WorldCore::endLoadBatch() {
    // Batches nest: after two begins the first end only lowers the count to 1, and the second does
    // the work. An end without a begin is ignored.
    if (loadBatch_ == 0 || --loadBatch_ > 0) return;
    // The list is moved out first, so a callback below that opens a batch of its own starts with
    // an empty one.
    auto batch = std::move(batch_);
    batch_.clear();
    // First settle the active state of every batch object (no callbacks), so an awake can already
    // find the objects that come after it by name or type; then run the callbacks top-down in
    // creation order. A batch object whose parent is also in the batch is reached through it.
    std::vector<std::pair<ObjectRef, bool>> changed;
    std::vector<std::pair<GameObject*, bool>> stack;
    for (auto* o : batch) {
        GameObject* p = o->transform_.parent_;
        const bool parentInBatch = p && std::find(batch.begin(), batch.end(), p) != batch.end();
        if (parentInBatch) continue;
        if (resolve(o->ref()) != o) continue;
        stack.emplace_back(o, !p || p->activeInHierarchy_);
        while (!stack.empty()) {
            auto [g, parentActive] = stack.back();
            stack.pop_back();
            const bool now = parentActive && g->activeSelf_;
            if (now != g->activeInHierarchy_) {
                g->activeInHierarchy_ = now;
                changed.emplace_back(g->ref(), now);
            }
            auto& kids = g->transform_.children_;
            // Children are pushed in reverse because the stack pops the last first: for children
            // A, B the push order is B, A, and A's subtree is settled before B.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.emplace_back(*it, now);
        }
    }
    // References are kept instead of pointers because a callback may destroy objects further down
    // the list.
    for (auto [ref, now] : changed) {
        GameObject* g = resolve(ref);
        // A callback may have changed the object since; it then ran the matching callbacks itself.
        if (!g || g->activeInHierarchy_ != now) continue;
        if (now)
            activateComponents(*g);
        else
            deactivateComponents(*g);
    }
}

// onDisable() comes before onDestroy(), and each runs only if its counterpart, onEnable() or
// awake(), did. The component's memory stays until compact() or the end of its object, so pointers
// held by a running loop can still be tested for destroyed_.
void WorldCore::destroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    if (c.enableCalled_) {
        c.enableCalled_ = false;
        c.onDisable();
    }
    if (c.awoken_) c.onDestroy();
    c.destroyed_ = true;
    scheduler_->forget(c);
    if (c.worldIndex_ < components_.size() && components_[c.worldIndex_] == &c) components_[c.worldIndex_] = nullptr;
    componentDestroyed(c);
    std::replace(startQueue_.begin(), startQueue_.end(), &c, static_cast<Component*>(nullptr));
    // It may also have been queued for destruction on its own; its memory goes with its object.
    std::erase(pendingComponentDestroy_, &c);
    orderDirty_ = true;
}

void WorldCore::destroyImmediate(GameObject* obj) {
    if (!obj || resolve(obj->ref()) != obj) return;
    obj->destroyRequested_ = true;
    // Disable the whole subtree first, then destroy children before their parent.
    if (obj->activeInHierarchy_) refreshActive(*obj, false);
    // Each child removes itself from this object's list as it is destroyed, so the loop walks a
    // copy.
    auto children = obj->transform_.children_;
    for (auto* ch : children) destroyImmediate(ch);
    for (auto& c : obj->components_) destroyComponentNow(*c);
    scheduler_->stopAllOn(obj->ref());
    if (GameObject* p = obj->transform_.parent_) std::erase(p->transform_.children_, obj);
    obj->transform_.parent_ = nullptr;
    obj->transform_.moved();
    std::replace(order_.begin(), order_.end(), obj, static_cast<GameObject*>(nullptr));
    Slot& s = slots_[obj->ref_.slot];
    // Raising the generation before the object is freed makes existing references resolve to null
    // already while its destructor runs.
    ++s.generation;
    freeSlots_.push_back(obj->ref_.slot);
    --liveObjects_;
    orderDirty_ = true;
    s.object.reset();
}

void WorldCore::unloadSceneObjects() {
    auto roots = objects();
    for (auto* o : roots) {
        // Persistence counts only on roots: a persistent child goes with its root, and a
        // persistent root keeps its children.
        if (resolve(o->ref()) != o || o->transform_.parent_ || o->persistent_) continue;
        // Objects of a scene being built right now are not part of the scene being unloaded.
        if (std::find(batch_.begin(), batch_.end(), o) != batch_.end()) continue;
        destroyImmediate(o);
    }
}

// Due timed requests move to the pending queue first, so they are carried out in this same call.
// Both queues are moved out before their loops; what callbacks request meanwhile waits for the
// next call.
void WorldCore::processDestroys() {
    for (auto it = timedDestroys_.begin(); it != timedDestroys_.end();) {
        if (time_.time + Time::kEpsilon >= it->due) {
            if (GameObject* o = resolve(it->ref)) destroy(o);
            it = timedDestroys_.erase(it);
        } else {
            ++it;
        }
    }
    auto comps = std::move(pendingComponentDestroy_);
    pendingComponentDestroy_.clear();
    for (auto* c : comps)
        if (!c->destroyed_) destroyComponentNow(*c);
    auto objs = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (auto ref : objs) destroyImmediate(resolve(ref));
}

// Moves entries and frees components, so it must not run inside a loop over these lists. With {A,
// null, B}, B moves from index 2 to 1 and its worldIndex_ has to follow, or destroyComponentNow()
// would not find its entry.
void WorldCore::compact() {
    if (!orderDirty_) return;
    std::erase(order_, nullptr);
    std::erase(components_, nullptr);
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->worldIndex_ = i;
    std::erase(startQueue_, nullptr);
    // Free the memory of components destroyed on their own (their object lives on).
    for (auto* o : order_)
        std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroyed_; });
    orderDirty_ = false;
}

void WorldCore::runStartAndUpdate() {
    const bool suspended = gameSuspended();
    if (!startQueue_.empty()) {
        auto queue = std::move(startQueue_);
        startQueue_.clear();
        std::vector<Component*> waiting;
        for (auto* c : queue) {
            // A disabled or inactive component is dropped from the queue here; enabling it again
            // queues it anew, since started_ is still false.
            if (!c || c->started_ || c->destroyed_ || !c->isActiveAndEnabled()) continue;
            // Held for the first frame after the suspension, in the order they came.
            if (suspended && !c->owner_->runsWhileGameSuspended()) {
                waiting.push_back(c);
                continue;
            }
            c->started_ = true;
            c->start();
        }
        // Held components go ahead of those queued by the start() calls above, which keeps the
        // order of arrival.
        if (!waiting.empty()) startQueue_.insert(startQueue_.begin(), waiting.begin(), waiting.end());
    }
    // Components added during this pass update from the next frame on. On the first frame back
    // from a suspension what ran under it goes first: what it took in meanwhile (an ad's reward
    // handed to the runtime) reaches the game before the game's clock moves again.
    const size_t n = components_.size();
    const bool resumed = resumedFirstFrame_;
    resumedFirstFrame_ = false;
    auto updatable = [this](Component* c) {
        return c && c->started_ && c->enabled_ && !c->destroyed_ && c->owner_->activeInHierarchy_;
    };
    if (resumed)
        for (size_t i = 0; i < n; ++i)
            if (Component* c = components_[i]; updatable(c) && c->owner_->runsWhileGameSuspended()) c->update();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (!updatable(c)) continue;
        const bool runsSuspended = (suspended || resumed) && c->owner_->runsWhileGameSuspended();
        // While suspended, only owners that run under suspension update. On a resumed frame those
        // are skipped, having run in the loop above, and in an ordinary frame the condition holds
        // for everyone.
        if (suspended ? runsSuspended : !(resumed && runsSuspended)) c->update();
    }
}

std::pair<int64_t, double> WorldCore::clockStamp() const {
    std::lock_guard lock(stampMutex_);
    return stamp_;
}

// Reaches disabled and not yet started components too, as long as their object is active.
// Components attached by a callback lie beyond n and are not called.
void WorldCore::broadcast(const std::function<void(Component&)>& f) {
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && !c->destroyed_ && c->owner_->activeInHierarchy_) f(*c);
    }
}

// Reasons form a set, not a count: suspending twice for the same reason needs one resume. With two
// different reasons held, the game stays suspended until both are resumed, and
// gameSuspensionChanged() is called only for the first in and the last out.
void WorldCore::suspendGame(std::string_view reason) {
    if (std::find(suspensions_.begin(), suspensions_.end(), reason) != suspensions_.end()) return;
    const bool first = suspensions_.empty();
    suspensions_.emplace_back(reason);
    trace_->record("game", {{"suspended", true}, {"reason", std::string(reason)}});
    if (first) gameSuspensionChanged(true);
}

void WorldCore::resumeGame(std::string_view reason) {
    auto it = std::find(suspensions_.begin(), suspensions_.end(), reason);
    if (it == suspensions_.end()) return;
    suspensions_.erase(it);
    trace_->record("game", {{"suspended", false}, {"reason", std::string(reason)}});
    if (!suspensions_.empty()) return;
    // Makes the next runStartAndUpdate() update the components that ran under the suspension
    // before the others.
    resumedFirstFrame_ = true;
    gameSuspensionChanged(false);
}

// Repeating the current value does nothing, so components hear only real changes. The new state is
// stored before the broadcast; the same holds for focus.
void WorldCore::setApplicationPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    trace_->record("app", {{"pause", paused}});
    broadcast([paused](Component& c) { c.onApplicationPause(paused); });
}

void WorldCore::setApplicationFocus(bool focused) {
    if (focused_ == focused) return;
    focused_ = focused;
    trace_->record("app", {{"focus", focused}});
    broadcast([focused](Component& c) { c.onApplicationFocus(focused); });
}

}  // namespace engine
