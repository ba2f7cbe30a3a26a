/*
 * Loads scenes and prefabs from JSON and checks what the world then holds: object trees, component
 * fields, references, wired events, the order of lifecycle calls and the wording of errors. Probe
 * and Counting components are the instruments: scenes fill in their fields, and tests read back
 * values and call logs. A load goes either through loadNow, which switches at once and throws on
 * failure, or through a request, which later calls of frame() carry out and whose failure is
 * logged to the trace. Probe entries go to one process-wide log, so SetUp clears it before each
 * test.
 */
#include "engine/scene/scene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/process.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/trace.hpp"
#include "engine/input/ui.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/world/world.hpp"
#include "testing/counting_component.hpp"

using namespace engine;

namespace {

// The values run from 0 without gaps and the name table below follows the same order: index 2 is
// both Jump and "Jump". A new enumerator needs its name at the same position.
enum class Mode { Idle, Run, Jump };

}  // namespace

// A specialisation has to stand in a namespace that encloses the primary template, which is why
// the unnamed namespace is closed before it and opened again afterwards.
template <>
struct engine::EnumNames<Mode> {
    static constexpr const char* names[] = {"Idle", "Run", "Jump"};
};

namespace {

// Lifecycle calls of every Probe, in the order they happened ("awake:a", "enable:a", "start:a").
std::vector<std::string>& probeLog() {
    // Built on first use, then kept until the process ends and shared by all worlds. Entries of
    // one test would show up in the next if SetUp did not clear them.
    static std::vector<std::string> log;
    return log;
}

// A component with one field of every kind the loader reads, and methods scenes wire to.
struct Probe : Component {
    int count = 0;
    float speed = 0;
    bool flag = false;
    std::string label;
    Vec2 size;
    Vec3 offset;
    Color tint;
    Mode mode = Mode::Idle;
    std::vector<int> list;
    // Filled from "@id" references in the scene. A component pointer such as peer takes the
    // component of its type on the named object, and the load fails when that object has none.
    GameObject* other = nullptr;
    Counting* counter = nullptr;
    Probe* peer = nullptr;
    std::vector<GameObject*> targets;
    Sprite* sprite = nullptr;
    Event onFire;

    std::string lastText;
    // What awake could see: its references and the scene's objects by id and by name.
    bool awakeSawOther = false;
    // Means something only in a scene with objects a to d; elsewhere it stays false because one of
    // the lookups gives null.
    bool awakeSawAllById = false;
    bool awakeFoundDByName = false;

    // The label tells apart several probes on one object: the second probe of d in the Order scene
    // logs as d#second, while an unlabelled one logs the bare id.
    std::string who() const { return gameObject().id() + (label.empty() ? "" : "#" + label); }
    // Takes its snapshot during the call, because a check made after the load could not tell
    // whether objects and references were ready before the first awake or only later.
    void awake() override {
        probeLog().push_back("awake:" + who());
        // Asks for components as well, so that an object which exists but is still an empty shell
        // does not count as seen.
        awakeSawOther = other && !other->components().empty();
        awakeSawAllById =
            world().findById("a") && world().findById("b") && world().findById("c") && world().findById("d");
        awakeFoundDByName = world().find("D") != nullptr;
    }
    void onEnable() override { probeLog().push_back("enable:" + who()); }
    void start() override { probeLog().push_back("start:" + who()); }
    void onDestroy() override { probeLog().push_back("destroy:" + who()); }

    // Plays the part of a button press: tests call it to set off whatever the scene has wired to
    // onFire.
    void Fire() { onFire.invoke(); }
    void SetText(const std::string& s) { lastText = s; }
};

// Called before every test although the registry is one instance for the whole process, so
// registering Probe repeatedly has to work.
void registerProbe() {
    // Scenes can use only the names given here. Keep count first: the error for an unknown field
    // lists the known names as "enabled, count, ...", and one case further down compares that
    // beginning.
    TypeRegistry::instance()
        .add<Probe>("Probe")
        .field("count", &Probe::count)
        .field("speed", &Probe::speed)
        .field("flag", &Probe::flag)
        .field("label", &Probe::label)
        .field("size", &Probe::size)
        .field("offset", &Probe::offset)
        .field("tint", &Probe::tint)
        .field("mode", &Probe::mode)
        .field("list", &Probe::list)
        .field("other", &Probe::other)
        .field("counter", &Probe::counter)
        .field("peer", &Probe::peer)
        .field("targets", &Probe::targets)
        .field("sprite", &Probe::sprite)
        .field("onFire", &Probe::onFire)
        .method("Fire", &Probe::Fire)
        .method("SetText", &Probe::SetText);
}

WorldOptions fixtureOptions() {
    return WorldOptions{.assetsRoot = SPOTLESS_SOURCE_DIR "/tests/fixtures", .temporaryStore = true};
}

// Each test gets its own world. As a member it exists before SetUp registers the component types,
// which works because no scene is loaded until the test body runs.
struct SceneTest : ::testing::Test {
    void SetUp() override {
        registerCountingComponent();
        registerProbe();
        probeLog().clear();
        setLogToStderr(false);
    }
    void TearDown() override { setLogToStderr(true); }

    World world{fixtureOptions()};
    SceneManager& scenes() { return world.scenes(); }
    void frame() { world.step(1.0 / 60.0); }

    // Gives null both when the id is unknown and when the object lacks the component. Several
    // tests use the result unchecked, so a fixture scene that loses an object can end in a crash
    // instead of a failed check.
    template <class T = Probe>
    T* comp(std::string_view id) {
        GameObject* o = world.findById(id);
        return o ? o->getComponent<T>() : nullptr;
    }
    // Covers the whole test so far. A test that needs the errors of one step alone has to clear
    // the trace first or allow for earlier lines.
    std::vector<std::string> errors() {
        std::vector<std::string> out;
        for (auto& e : world.trace().ofKind("log"))
            if (e.details.value("level", "") == "error") out.push_back(e.details.value("message", ""));
        return out;
    }
    // The path passed along with the text is the file name that errors begin with. A load that
    // succeeds gives "(no error)" and has by then replaced the active scene. Exceptions of other
    // types are not caught here and fail the test.
    std::string loadError(std::string_view text) {
        try {
            scenes().loadNowFromText(text, "scenes/Snippet.json");
        } catch (const SceneLoadError& e) {
            return e.what();
        }
        return "(no error)";
    }
};

// ---- scene content ---------------------------------------------------------------------------

TEST_F(SceneTest, HierarchyTransformsAndObjectProperties) {
    scenes().loadNow("Hierarchy");
    GameObject* root = world.findById("root");
    GameObject* child = world.findById("child");
    GameObject* counter = world.findById("counter");
    GameObject* last = world.findById("last");
    ASSERT_TRUE(root && child && counter && last);

    EXPECT_EQ(root->name(), "Root");
    EXPECT_EQ(counter->name(), "counter");  // the name defaults to the id
    EXPECT_EQ(root->tag(), "Board");
    EXPECT_EQ(last->tag(), "Untagged");
    EXPECT_EQ(child->transform().parent(), &root->transform());
    EXPECT_EQ(counter->transform().parent(), &root->transform());
    // Sibling order is checked by index, since a loader that attached the children in another
    // order would still pass the two parent checks.
    EXPECT_EQ(root->transform().child(0), &child->transform());
    EXPECT_EQ(root->transform().child(1), &counter->transform());
    EXPECT_EQ(last->transform().parent(), nullptr);

    EXPECT_FALSE(child->activeSelf());
    EXPECT_TRUE(counter->activeInHierarchy());

    // Local values must come back exactly as given. The world position further down is computed
    // through a rotation, so it is compared only approximately.
    EXPECT_EQ(root->transform().localPosition(), Vec3(1, 2, 0));
    EXPECT_EQ(root->transform().localEulerAngles(), Vec3(0, 0, 90));
    EXPECT_EQ(root->transform().localScale(), Vec3(2, 2, 1));
    // Child at (1, 0) under a parent turned 90 degrees and scaled 2: world (1, 2) + (0, 2).
    EXPECT_TRUE(approxEqual(child->transform().position(), Vec3(1, 4, 0)));
    EXPECT_EQ(last->transform().localPosition(), Vec3(0, 0, 5));
    EXPECT_EQ(last->transform().localEulerAngles(), Vec3(0, 0, 45));
    EXPECT_EQ(last->transform().localScale(), Vec3(3, 3, 3));
}

TEST_F(SceneTest, FieldsOfEveryKindAndReferences) {
    scenes().loadNow("Hierarchy");
    Probe* p = comp("root");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, 3);
    EXPECT_FLOAT_EQ(p->speed, 1.5f);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->label, "hello");
    EXPECT_EQ(p->size, Vec2(4, 5));
    EXPECT_EQ(p->offset, Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(p->tint.r, 1.0f);
    EXPECT_FLOAT_EQ(p->tint.g, 0.0f);
    // The expected alpha is the byte 128 scaled to the range 0 to 1, about 0.502, and as a rounded
    // quotient it is compared with a tolerance.
    EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(p->mode, Mode::Jump);
    EXPECT_EQ(p->list, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(p->other, world.findById("child"));
    EXPECT_EQ(p->counter, comp<Counting>("counter"));
    // Leads to the probe on the child, whereas other leads to the child object itself: the type of
    // the field decides what a reference yields.
    EXPECT_EQ(p->peer, comp("child"));
    EXPECT_EQ(p->targets, (std::vector<GameObject*>{world.findById("child"), world.findById("counter")}));
    EXPECT_EQ(p->sprite, nullptr);
    // The scene sets bumps to 2 before any event fires, and the next test builds its sum on this
    // value.
    EXPECT_EQ(comp<Counting>("counter")->bumps, 2);

    Probe* last = comp("last");
    EXPECT_FALSE(last->enabled());
    EXPECT_EQ(last->mode, Mode::Run);  // enumerations also read as numbers
}

TEST_F(SceneTest, WiredEventCallsEachMethodWithItsArgument) {
    scenes().loadNow("Hierarchy");
    Counting* counting = comp<Counting>("counter");
    Probe* child = comp("child");
    // Loading has already logged lifecycle calls, which would otherwise stand before the two wired
    // calls in the comparison below.
    counting->log.clear();
    comp("root")->Fire();
    EXPECT_EQ(counting->lastArg, 7);
    // Starts at 2 from the scene, then BumpBy adds its argument 7 and Bump adds 1, giving 10. The
    // sum cannot show which call came first, so the log is compared as well.
    EXPECT_EQ(counting->bumps, 2 + 7 + 1);
    EXPECT_EQ(counting->log, (std::vector<std::string>{"BumpBy", "Bump"}));
    EXPECT_EQ(child->lastText, "hi");  // inactive targets are still called
}

TEST_F(SceneTest, AssetFieldsResolveThroughTheAssetLibrary) {
    scenes().loadNowFromText(
        R"({"name": "S", "objects": [{"id": "s", "components": [{"type": "Probe", "sprite": "square"}]}]})",
        "scenes/S.json");
    Probe* p = comp("s");
    // An unknown asset name would have failed the load instead of leaving null here, as the table
    // of bad scenes further down shows.
    ASSERT_NE(p->sprite, nullptr);
    EXPECT_EQ(p->sprite->name, "square");
}

TEST_F(SceneTest, EngineComponentsLoadByTheirRegisteredNames) {
    // Fields may stand beside "type", as for the renderer and the collider, or inside "fields".
    // The image needs the second form because its own type field would clash with the key that
    // names the component.
    scenes().loadNowFromText(R"({"name": "E", "objects": [
        {"id": "spot", "components": [{"type": "SpriteRenderer", "sprite": "square", "sortingOrder": 3},
                                      {"type": "BoxCollider", "size": [1, 2], "isTrigger": true}]},
        {"id": "bar", "components": [{"type": "Image", "fields": {"type": "Filled", "fillAmount": 0.5}}]}]})",
                             "scenes/E.json");
    auto* sr = comp<SpriteRenderer>("spot");
    ASSERT_TRUE(sr && sr->sprite);
    EXPECT_EQ(sr->sprite->name, "square");
    EXPECT_EQ(sr->sortingOrder, 3);
    auto* box = comp<BoxCollider>("spot");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size, Vec2(1, 2));
    EXPECT_TRUE(box->isTrigger);  // a field of the registered base
    auto* img = comp<Image>("bar");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->type, ImageType::Filled);  // a field called "type", given under "fields"
    EXPECT_FLOAT_EQ(img->fillAmount, 0.5f);
}

// ---- prefabs ---------------------------------------------------------------------------------

TEST_F(SceneTest, PrefabPlacedTwiceKeepsEachCopysReferencesInside) {
    scenes().loadNow("Prefabs");
    GameObject* ui = world.findById("ui");
    GameObject* ui2 = world.findById("ui2");
    ASSERT_TRUE(ui && ui2);
    // Ids inside a prefab instance are prefixed with the instance's id, level by level: the icon
    // in the badge in ui2 becomes ui2/badge/icon. That keeps two copies of one prefab apart.
    GameObject* t1 = world.findById("ui/timerLabel");
    GameObject* t2 = world.findById("ui2/timerLabel");
    ASSERT_TRUE(t1 && t2);
    EXPECT_NE(t1, t2);
    EXPECT_EQ(t1->transform().parent(), &ui->transform());
    EXPECT_EQ(t1->name(), "Timer");
    EXPECT_EQ(comp("ui")->other, t1);
    EXPECT_EQ(comp("ui2")->other, t2);
    // A reference inside a nested prefab must stay in its own copy as well, so both instances are
    // checked one level further down.
    EXPECT_EQ(comp("ui/badge")->other, world.findById("ui/badge/icon"));
    EXPECT_EQ(comp("ui2/badge")->other, world.findById("ui2/badge/icon"));
    EXPECT_EQ(world.findById("ui/badge")->transform().parent(), &ui->transform());
    EXPECT_EQ(world.findById("ui/badge")->transform().localPosition(), Vec3(0, -1, 0));

    // The instance's own properties win over the prefab root's.
    EXPECT_EQ(ui->transform().localPosition(), Vec3(0, 1, 0));
    EXPECT_EQ(ui->name(), "Panel");
    EXPECT_EQ(ui2->name(), "SecondPanel");

    // Scene references into an instance.
    EXPECT_EQ(comp("hud")->other, t1);
    EXPECT_EQ(comp("hud")->peer, comp("ui2/badge/icon"));

    // The button of each copy fires at its own panel.
    comp("ui2/button")->Fire();
    // A button wired to the wrong copy would put the text on ui, so the empty text there matters
    // as much as the one on ui2.
    EXPECT_EQ(comp("ui2")->lastText, "clicked");
    EXPECT_EQ(comp("ui")->lastText, "");
}

TEST_F(SceneTest, OverridesApplyPerInstanceAndOuterOverridesWinOverNestedOnes) {
    // Compares the same objects in both instances: ui shows what the prefab says and ui2 what the
    // scene overrides. An override that leaked into shared prefab data would show up on the ui
    // side.
    scenes().loadNow("Prefabs");
    EXPECT_TRUE(world.findById("ui/timerLabel")->activeSelf());
    EXPECT_FALSE(world.findById("ui2/timerLabel")->activeSelf());
    EXPECT_EQ(comp("ui/timerLabel")->label, "00:00");
    EXPECT_EQ(comp("ui2/timerLabel")->label, "01:30");
    EXPECT_EQ(world.findById("ui")->tag(), "Untagged");
    EXPECT_EQ(world.findById("ui2")->tag(), "Hud");
    // Badge says "star", Panel overrides it to "sun", the scene overrides ui2's to "moon".
    EXPECT_EQ(comp("ui/badge/icon")->label, "sun");
    EXPECT_EQ(comp("ui2/badge/icon")->label, "moon");
}

TEST_F(SceneTest, RuntimeInstantiationCreatesAwakeCopiesUnderAParent) {
    scenes().loadNow("Plain");
    GameObject* holder = world.createObject("holder");
    const json panel = readJsonFile(SPOTLESS_SOURCE_DIR "/tests/fixtures/prefabs/Panel.json", "prefabs/Panel.json");
    GameObject* a = SceneLoader::instantiate(world, panel, &holder->transform());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->transform().parent(), &holder->transform());
    // No instance id was given here, so there is no prefix and the root keeps the id it has in the
    // prefab.
    EXPECT_EQ(a->id(), "panel");
    Probe* root = a->getComponent<Probe>();
    ASSERT_NE(root->other, nullptr);
    EXPECT_EQ(root->other->transform().parent(), &a->transform());
    EXPECT_EQ(root->other->name(), "Timer");
    // Awoken and enabled at once, started on the next frame.
    EXPECT_NE(std::find(probeLog().begin(), probeLog().end(), "enable:panel#panel"), probeLog().end());
    EXPECT_EQ(std::count(probeLog().begin(), probeLog().end(), "start:panel#panel"), 0);
    frame();
    EXPECT_EQ(std::count(probeLog().begin(), probeLog().end(), "start:panel#panel"), 1);

    GameObject* b = SceneLoader::instantiatePrefab(world, "Panel");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    // The first copy is still alive and came from the same prefab, so this catches a reference
    // that was looked up in the whole world instead of in the new copy.
    EXPECT_EQ(b->getComponent<Probe>()->other->transform().parent(), &b->transform());
}

TEST_F(SceneTest, RuntimeInstantiationByResourcePath) {
    // The expected name is taken from the document itself, so renaming the panel in the file does
    // not break the test.
    const json* doc = world.resources().load("Prefabs/Panel");
    ASSERT_NE(doc, nullptr);
    GameObject* panel = SceneLoader::instantiateResource(world, "Prefabs/Panel");
    ASSERT_NE(panel, nullptr);
    // A prefab document is either a list under "objects", whose first entry is taken as the root,
    // or the root object itself.
    const json& root = doc->contains("objects") ? (*doc)["objects"][0] : *doc;
    // Follows the rule that a missing name falls back to the id.
    EXPECT_EQ(panel->name(), root.value("name", root.value("id", "")));
    EXPECT_TRUE(panel->activeInHierarchy());
    try {
        SceneLoader::instantiateResource(world, "Prefabs/Nothing");
        FAIL() << "expected a SceneLoadError";
    } catch (const SceneLoadError& e) {
        // With position 0, rfind can match only at the very start, so this is a prefix test that
        // leaves the rest of the message open.
        EXPECT_EQ(std::string(e.what()).rfind("Resources/Prefabs/Nothing.json: ", 0), 0u) << e.what();
    }
}

TEST_F(SceneTest, RuntimeInstantiationFailureLeavesNothingBehind) {
    scenes().loadNow("Plain");
    const size_t before = world.objectCount();
    // The root p is well formed and the error lies in its child, so a failure has to leave out the
    // whole tree and not just the object at fault.
    const json bad = json::parse(
        R"({"id": "p", "children": [{"id": "x", "components": [{"type": "Probe", "other": "@nowhere"}]}]})");
    try {
        SceneLoader::instantiate(world, bad, nullptr, "Resources/Bad.json");
        FAIL() << "expected a SceneLoadError";
    } catch (const SceneLoadError& e) {
        // The message gives the child as a path from the root, p/x, and begins with the name
        // passed as the last argument.
        EXPECT_STREQ(
            e.what(),
            "Resources/Bad.json: object \"p/x\" component \"Probe\" field \"other\": no object with id 'nowhere'");
    }
    EXPECT_EQ(world.objectCount(), before);
    EXPECT_EQ(world.findById("p"), nullptr);
    // Answers null and logs one line where instantiate throws. The total of one error also shows
    // that the throwing call above logged nothing itself.
    EXPECT_EQ(SceneLoader::tryInstantiate(world, bad), nullptr);
    EXPECT_EQ(errors().size(), 1u);
    // A leftover object waiting to awake or start would do so in this frame and appear in the
    // probe log.
    frame();
    EXPECT_TRUE(probeLog().empty());
}

// ---- load order and lifecycle ------------------------------------------------------------------

TEST_F(SceneTest, AwakeRunsInSceneOrderAndSeesTheWholeScene) {
    scenes().loadNow("Order");
    // Each component is awoken and enabled before the next one is awoken; there is no separate
    // pass for enabling. Object d carries two probes, which go through the pair one after the
    // other. No start entries appear because no frame has run.
    EXPECT_EQ(probeLog(), (std::vector<std::string>{"awake:a", "enable:a", "awake:b", "enable:b", "awake:c", "enable:c",
                                                    "awake:d", "enable:d", "awake:d#second", "enable:d#second"}));
    // Object a is awoken first, so what it saw shows that the objects, components and references
    // of the scene were in place before any awake ran.
    Probe* a = comp("a");
    EXPECT_TRUE(a->awakeSawOther);
    EXPECT_TRUE(a->awakeSawAllById);
    EXPECT_TRUE(a->awakeFoundDByName);
    EXPECT_EQ(a->peer, comp("c"));
    EXPECT_TRUE(comp("d")->awakeSawOther);
}

TEST_F(SceneTest, SceneLoadedListenersRunAfterEnableAndBeforeStart) {
    std::vector<std::string> seen;
    SceneInfo got;
    scenes().loadNow("Plain");
    // Added after Plain is loaded, so it hears only of the switch to Other. It copies the log at
    // that moment, since the component goes on adding entries later.
    scenes().sceneLoaded.add([&](const SceneInfo& s) {
        got = s;
        seen = comp<Counting>("fresh")->log;
    });
    // Only files a request. The next frame makes the switch at its end, too late for fresh to
    // start, so start and update come with the second frame.
    scenes().loadScene("Other");
    frame();
    EXPECT_EQ(got.name, "Other");
    EXPECT_EQ(got.buildIndex, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"awake", "onEnable"}));
    EXPECT_EQ(comp<Counting>("fresh")->log, (std::vector<std::string>{"awake", "onEnable"}));
    frame();
    EXPECT_EQ(comp<Counting>("fresh")->log, (std::vector<std::string>{"awake", "onEnable", "start", "update"}));
}

TEST_F(SceneTest, RequestedLoadSwitchesAtTheEndOfTheSameFrame) {
    scenes().loadNow("Plain");
    Counting* thing = comp<Counting>("thing");
    // The request comes from inside an update of an object that the switch destroys. Switching on
    // the spot would pull the object away in the middle of its own call.
    thing->onUpdated = [this] { scenes().loadScene("Other"); };
    frame();  // thing starts and updates, asks for the switch; phase 8 switches
    EXPECT_EQ(scenes().activeSceneName(), "Other");
    // The pointer taken earlier is stale after the switch, so the object is looked up again by id.
    EXPECT_EQ(world.findById("thing"), nullptr);
    EXPECT_EQ(comp<Counting>("fresh")->log, (std::vector<std::string>{"awake", "onEnable"}));
}

TEST_F(SceneTest, PreviousSceneUnloadsButPersistentObjectsSurvive) {
    scenes().loadNow("Plain");
    GameObject* keeper = world.createObject("keeper");
    auto* keeperLog = keeper->addComponent<Counting>();
    // Has to be called before the load, or keeper would go with the old scene as transient does.
    keeper->dontDestroyOnLoad();
    GameObject* transient = world.createObject("transient");
    // References are taken while the objects are alive. After the load a plain pointer could not
    // be examined, but a reference resolves to null once its object is gone.
    const ObjectRef transientRef = transient->ref();
    const ObjectRef thingRef = world.findById("thing")->ref();
    Counting* manager = comp<Counting>("manager");

    scenes().loadNow("Follow");
    EXPECT_EQ(world.resolve(thingRef), nullptr);
    EXPECT_EQ(world.resolve(transientRef), nullptr);
    EXPECT_EQ(world.find("keeper"), keeper);
    // Surviving means staying untouched: an object that was disabled and enabled again across the
    // switch would fail here.
    EXPECT_EQ(keeperLog->count("onDisable"), 0);
    // The manager was created by Plain and must be found as the very same component, not as a new
    // one that came with Follow.
    ASSERT_EQ(comp<Counting>("manager"), manager);
    EXPECT_EQ(manager->count("onDestroy"), 0);
    // The new scene may refer to a surviving object.
    EXPECT_EQ(comp("follower")->other, &manager->gameObject());
    EXPECT_EQ(comp("follower")->counter, manager);
}

TEST_F(SceneTest, SceneCannotReferToAnObjectOfThePreviousScene) {
    scenes().loadNow("Plain");
    // The object thing is alive in the active scene while the snippet is resolved, yet it is no
    // valid target, since the switch that the snippet asks for would destroy it.
    const std::string e =
        loadError(R"({"objects": [{"id": "x", "components": [{"type": "Probe", "other": "@thing"}]}]})");
    EXPECT_EQ(e, "scenes/Snippet.json: object \"x\" component \"Probe\" field \"other\": no object with id 'thing'");
    EXPECT_NE(world.findById("thing"), nullptr);
}

TEST_F(SceneTest, TraceRecordsEveryCompletedLoad) {
    scenes().loadNow("Plain");
    scenes().loadScene(1);
    frame();
    // A scene that fails to load adds no record, and the active index stays that of the last scene
    // loaded, here 1.
    scenes().loadScene("Broken");
    frame();
    auto loads = world.trace().ofKind("scene");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].details, (json{{"name", "Plain"}, {"index", 0}}));
    EXPECT_EQ(loads[1].details, (json{{"name", "Other"}, {"index", 1}}));
    EXPECT_EQ(scenes().activeSceneIndex(), 1);
}

// ---- process hooks -------------------------------------------------------------------------------

std::vector<std::string>& hookLog() {
    // Static because the hooks write to it and stay registered after the fixture that added them
    // is gone.
    static std::vector<std::string> log;
    return log;
}

struct SceneHookTest : SceneTest {
    void SetUp() override {
        SceneTest::SetUp();
        hookLog().clear();
        // TearDown uses the same key and relies on a new hook replacing the one registered under
        // it. The hooks capture nothing, so they hold no pointer into a finished test.
        ProcessRegistry::addBeforeFirstSceneLoad("scene_test", [](World& w) {
            // With no scene active and no objects yet, the entry reads before::0, with nothing
            // between the colons.
            hookLog().push_back("before:" + w.scenes().activeSceneName() + ":" + std::to_string(w.objectCount()));
        });
        ProcessRegistry::addAfterFirstSceneLoad("scene_test", [](World& w) {
            GameObject* o = w.findById("thing");
            // The last entry of the component's own log tells how far it has come: onEnable means
            // that this hook runs before any start.
            hookLog().push_back("after:" + w.scenes().activeSceneName() + ":" +
                                (o ? o->getComponent<Counting>()->log.back() : "none"));
        });
    }
    void TearDown() override {
        // Hooks outlive the test; leave harmless ones behind.
        ProcessRegistry::addBeforeFirstSceneLoad("scene_test", [](World&) {});
        ProcessRegistry::addAfterFirstSceneLoad("scene_test", [](World&) {});
        SceneTest::TearDown();
    }
};

TEST_F(SceneHookTest, HooksRunOncePerWorldAroundTheFirstLoad) {
    // Marks where the hooks sit around the listeners: before, then loaded, then after. The second
    // load adds only a loaded entry.
    scenes().sceneLoaded.add([](const SceneInfo& s) { hookLog().push_back("loaded:" + s.name); });
    scenes().loadNow("Plain");
    scenes().loadNow("Other");
    EXPECT_EQ(hookLog(),
              (std::vector<std::string>{"before::0", "loaded:Plain", "after:Plain:onEnable", "loaded:Other"}));

    hookLog().clear();
    // The hooks belong to the process but run once for each world, so they run again here. No
    // loaded entry appears because that listener was added to the first world only.
    World second{fixtureOptions()};
    second.scenes().loadNow("Plain");
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"before::0", "after:Plain:onEnable"}));
}

// ---- asynchronous loads ----------------------------------------------------------------------------

TEST_F(SceneTest, AsyncLoadPreparesInOneFrameAndSwitchesInTheNext) {
    scenes().loadNow("Plain");
    int completed = 0;
    AsyncSceneLoad op = scenes().loadSceneAsync("Other");
    // Called after the switch, so the active name is already the new one. The counter is read
    // again one frame later to show that the callback is not repeated.
    op->onCompleted([&](SceneLoadOperation& o) {
        ++completed;
        EXPECT_EQ(scenes().activeSceneName(), "Other");
    });
    // Nothing happens until a frame runs. Progress then goes from 0 to 0.9 when the scene is
    // prepared and to 1 when it has become active.
    EXPECT_FLOAT_EQ(op->progress(), 0.0f);
    EXPECT_FALSE(op->isDone());
    frame();
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(scenes().activeSceneName(), "Plain");
    frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(scenes().activeSceneName(), "Other");
    EXPECT_EQ(completed, 1);
    frame();
    EXPECT_EQ(completed, 1);
}

// A scene whose files are not at hand yet (fetched as needed) waits, requested, while the active
// scene plays on; once they are, it loads as it would have. Both ways of asking.
TEST_F(SceneTest, ARequestedSceneWaitsUntilItsFilesAreReady) {
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "async" : "next frame");
        // Plain is loaded while no callback is installed, so the list of questions holds requests
        // for Other alone.
        scenes().loadNow("Plain");
        std::vector<std::string> asked;
        bool otherReady = false;
        scenes().setFilesReady([&](const std::string& scene) {
            asked.push_back(scene);
            return scene != "Other" || otherReady;
        });
        AsyncSceneLoad op;
        if (async)
            op = scenes().loadSceneAsync("Other");
        else
            scenes().loadScene("Other");
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_EQ(scenes().activeSceneName(), "Plain");
        EXPECT_TRUE(scenes().loadPending());
        // The callback is asked once per frame while the scene waits: three frames, three entries.
        EXPECT_EQ(asked, (std::vector<std::string>(3, "Other")));
        // The plain request returns no operation, so op stays empty in that round and only the
        // async round is checked here.
        if (op) {
            EXPECT_FLOAT_EQ(op->progress(), 0.0f);
        }
        otherReady = true;
        // The async load needs one frame to prepare and one to switch; the plain request is done
        // within the same two.
        for (int i = 0; i < 2; ++i) frame();
        EXPECT_EQ(scenes().activeSceneName(), "Other");
        EXPECT_FALSE(scenes().loadPending());
        if (op) {
            EXPECT_TRUE(op->isDone() && !op->failed());
        }
        EXPECT_TRUE(errors().empty());
        // The callback refers to variables of this round, so it has to be removed before they go
        // out of scope.
        scenes().setFilesReady(nullptr);
    }
}

TEST_F(SceneTest, AsyncLoadWaitsForActivationPermission) {
    scenes().loadNow("Plain");
    AsyncSceneLoad op = scenes().loadSceneAsync(1);
    // Set before the first frame. Preparing still goes ahead, so progress reaches 0.9 and stays
    // there for as long as permission is withheld.
    op->allowSceneActivation = false;
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(scenes().activeSceneName(), "Plain");
    op->allowSceneActivation = true;
    // One frame is enough now, since the scene was already prepared during the five frames above.
    frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(scenes().activeSceneName(), "Other");
    EXPECT_EQ(op->sceneName(), "Other");
}

TEST_F(SceneTest, AsyncLoadOfABadFileFailsAndKeepsTheScene) {
    scenes().loadNow("Plain");
    AsyncSceneLoad op = scenes().loadSceneAsync("Broken");
    frame();
    // Done only means that the operation is over, so failed has to be read along with it. A bad
    // file ends the operation in the frame that would have prepared it, one frame before a good
    // scene would switch.
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_NE(op->error().find("scenes/Broken.json: line 5, column 5"), std::string::npos) << op->error();
    EXPECT_EQ(scenes().activeSceneName(), "Plain");
    EXPECT_NE(world.findById("thing"), nullptr);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("scenes/Broken.json"), std::string::npos);
}

// ---- refusals and errors -----------------------------------------------------------------------

TEST_F(SceneTest, BuildListGivesIndicesAndNames) {
    // Nine scenes have the indices 0 to 8, so 9 is the first one out of range and gives an empty
    // name. An unknown name gives -1, and so does the active index before any load.
    EXPECT_EQ(scenes().sceneCount(), 9);
    EXPECT_EQ(scenes().sceneNameAt(0), "Plain");
    EXPECT_EQ(scenes().sceneNameAt(8), "Misnamed");
    EXPECT_EQ(scenes().sceneNameAt(9), "");
    EXPECT_EQ(scenes().buildIndexOf("Prefabs"), 3);
    EXPECT_EQ(scenes().buildIndexOf("PCarWash"), -1);
    EXPECT_EQ(scenes().activeSceneIndex(), -1);
    scenes().loadNow(3);
    EXPECT_EQ(scenes().activeSceneName(), "Prefabs");
    EXPECT_EQ(scenes().activeSceneIndex(), 3);
}

TEST_F(SceneTest, UnknownSceneIsRefusedWithOneLineAndNothingChanges) {
    scenes().loadNow("Plain");
    // A copy of the object list, compared at the end to show that no refused request added,
    // removed or replaced an object.
    const auto objects = world.objects();
    scenes().loadScene("PCarWash");
    scenes().loadScene(42);
    scenes().loadScene(-1);
    // Refused on the spot: the operation comes back already done and failed, before any frame has
    // run.
    AsyncSceneLoad op = scenes().loadSceneAsync("PCarWash");
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    frame();
    // One line for each of the four calls, in call order, and nothing more from the frame: a
    // refused request is not kept for another try.
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "Scene 'PCarWash' couldn't be loaded because it is not in the build list",
                            "Scene with build index 42 couldn't be loaded because the build list has 9 scenes",
                            "Scene with build index -1 couldn't be loaded because the build list has 9 scenes",
                            "Scene 'PCarWash' couldn't be loaded because it is not in the build list"}));
    EXPECT_EQ(world.objects(), objects);
    EXPECT_EQ(scenes().activeSceneName(), "Plain");
    // The immediate load tells its caller by throwing, where the requests above log a line.
    EXPECT_THROW(scenes().loadNow("PCarWash"), SceneLoadError);
}

TEST_F(SceneTest, RequestedLoadOfABadFileLogsOneLineAndKeepsTheScene) {
    struct Case {
        const char* scene;
        const char* message;
    };
    // The message for Broken stops where the description of the syntax error would begin, so the
    // texts are compared as prefixes.
    const Case cases[] = {
        {"Broken", "Scene 'Broken' couldn't be loaded: scenes/Broken.json: line 5, column 5: "},
        {"Missing", "Scene 'Missing' couldn't be loaded: scenes/Missing.json: file not found"},
        {"Misnamed",
         "Scene 'Misnamed' couldn't be loaded: scenes/Misnamed.json: field \"name\": the scene calls itself "
         "'SomethingElse'"},
    };
    scenes().loadNow("Plain");
    Counting* thing = comp<Counting>("thing");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // Each case expects exactly one error, so the line left by the case before has to go
        // first.
        world.trace().clear();
        scenes().loadScene(c.scene);
        frame();
        auto e = errors();
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0].rfind(c.message, 0), 0u) << e[0];
        EXPECT_EQ(scenes().activeSceneName(), "Plain");
        EXPECT_EQ(comp<Counting>("thing"), thing);
    }
    // Checked after all cases: the running scene was not even disabled while a bad file was being
    // tried.
    EXPECT_EQ(thing->count("onDisable"), 0);
}

TEST_F(SceneTest, BadSceneDataFailsWithTheFileAndThePlaceAndLeavesThePreviousSceneIntact) {
    // Messages name an object by its path, built from ids or names (p/kid), or by its index in the
    // list when it has no usable id (#0, #1). Ids of plain children are not prefixed, though: an a
    // below b still clashes with an a at the top.
    struct Case {
        const char* snippet;
        const char* message;  // the whole message, or its start when it ends with "..."
    };
    // The file in a message is the one that holds the mistake. A bad field inside a prefab names
    // the prefab's file, but a bad value given in an override names the scene. In the cycle, x is
    // a CycleA, its b is a CycleB, and the a in there would be a CycleA again, so the error at
    // x/b/a is placed in CycleB.json.
    const Case cases[] = {
        {"{\n  \"objects\": [\n    {\"id\": \"a\" \"name\": \"b\"}\n  ]\n}",
         "scenes/Snippet.json: line 3, column 21: syntax error while parsing object ..."},
        {R"({"objects": {"id": "a"}})",
         "scenes/Snippet.json: field \"objects\": expected an array, got {\"id\":\"a\"}"},
        {R"({"objcts": []})", "scenes/Snippet.json: unknown scene key \"objcts\""},
        {R"({"objects": [{"id": "spot", "components": [{"type": "Nope"}]}]})",
         "scenes/Snippet.json: object \"spot\" component \"Nope\": unknown component type"},
        {R"({"objects": [{"id": "spot", "components": [{"type": "Probe", "cuont": 1}]}]})",
         "scenes/Snippet.json: object \"spot\" component \"Probe\" field \"cuont\": unknown field (known: enabled, "
         "count, ..."},
        {R"({"objects": [{"id": "spot", "components": [{"type": "Probe", "size": "big"}]}]})",
         "scenes/Snippet.json: object \"spot\" component \"Probe\" field \"size\": expected [x, y], got \"big\""},
        {R"({"objects": [{"id": "spot", "components": [{"type": "Probe", "fields": 3}]}]})",
         "scenes/Snippet.json: object \"spot\" component \"Probe\" field \"fields\": expected {\"field\": value}, got "
         "3"},
        {R"({"objects": [{"id": "spot", "components": [{"type": "Probe", "enabled": 1}]}]})",
         "scenes/Snippet.json: object \"spot\" component \"Probe\" field \"enabled\": expected true or false, got 1"},
        {R"({"objects": [{"id": "spot", "components": [{"type": "Probe", "mode": "Fly"}]}]})",
         "scenes/Snippet.json: object \"spot\" component \"Probe\" field \"mode\": unknown value \"Fly\""},
        {R"({"objects": [{"id": "spot", "components": [{"type": "Probe", "sprite": "ghost"}]}]})",
         "scenes/Snippet.json: object \"spot\" component \"Probe\" field \"sprite\": no asset named \"ghost\""},
        {R"({"objects": [{"id": "a"}, {"id": "b", "children": [{"id": "a"}]}]})",
         "scenes/Snippet.json: duplicate object id \"a\""},
        {R"({"objects": [{"id": "a/b"}]})",
         "scenes/Snippet.json: object \"#0\" field \"id\": \"a/b\" may not contain ..."},
        {R"({"objects": [{"id": "spot", "components": [{"type": "Probe", "other": "@ghost"}]}]})",
         "scenes/Snippet.json: object \"spot\" component \"Probe\" field \"other\": no object with id 'ghost'"},
        {R"({"objects": [{"id": "x"}, {"id": "spot", "components": [{"type": "Probe", "peer": "@x"}]}]})",
         "scenes/Snippet.json: object \"spot\" component \"Probe\" field \"peer\": object 'x' has no Probe component"},
        {R"({"objects": [{"id": "spot", "components": [{"type": "Probe", "onFire": [{"target": "@spot", "method": "Nope"}]}]}]})",
         "scenes/Snippet.json: object \"spot\" component \"Probe\" field \"onFire\": call [0]: object 'spot' has no "
         "component with method 'Nope'"},
        {R"({"objects": [{"id": "spot", "position": "up"}]})",
         "scenes/Snippet.json: object \"spot\" field \"position\": expected [x, y] or [x, y, z], got \"up\""},
        {R"({"objects": [{"id": "spot", "active": "yes"}]})",
         "scenes/Snippet.json: object \"spot\" field \"active\": expected true or false, got \"yes\""},
        {R"({"objects": [{"id": "spot", "colour": "red"}]})",
         "scenes/Snippet.json: object \"spot\": unknown key \"colour\""},
        {R"({"objects": [{"id": "p", "children": [{"name": "kid", "components": [{"type": "Probe", "count": true}]}]}]})",
         "scenes/Snippet.json: object \"p/kid\" component \"Probe\" field \"count\": expected a number, got true"},
        {R"({"objects": [{"prefab": "CycleA", "id": "x"}]})",
         "prefabs/CycleB.json: object \"x/b/a\": prefab cycle CycleA -> CycleB -> CycleA"},
        {R"({"objects": [{"prefab": "Ghost", "id": "g"}]})",
         "scenes/Snippet.json: object \"g\": prefab \"Ghost\" not found (prefabs/Ghost.json)"},
        {R"({"objects": [{"prefab": "Panel"}]})",
         "scenes/Snippet.json: object \"#0\": a prefab instance needs an \"id\" ..."},
        {R"({"objects": [{"prefab": "BadField", "id": "p"}]})",
         "prefabs/BadField.json: object \"p/inner\" component \"Probe\" field \"count\": expected a number, got "
         "\"many\""},
        {R"({"objects": [{"prefab": "Panel", "id": "ui", "overrides": {"nothing": {"active": false}}}]})",
         "scenes/Snippet.json: object \"ui\" override \"nothing\": prefab \"Panel\" has no object \"nothing\""},
        {R"({"objects": [{"prefab": "Panel", "id": "ui", "overrides": {"timerLabel": {"components": {"Counting": {"bumps": 1}}}}}]})",
         "scenes/Snippet.json: object \"ui\" override \"timerLabel\" component \"Counting\": object \"ui/timerLabel\" "
         "has no such component"},
        {R"({"objects": [{"prefab": "Panel", "id": "ui", "overrides": {"timerLabel": {"components": {"Probe": {"txt": "x"}}}}}]})",
         "scenes/Snippet.json: object \"ui\" override \"timerLabel\" component \"Probe\" field \"txt\": unknown field "
         "..."},
        {R"({"objects": [{"prefab": "Panel", "id": "ui", "overrides": {"timerLabel": {"visible": false}}}]})",
         "scenes/Snippet.json: object \"ui\" override \"timerLabel\": unknown key \"visible\" ..."},
        {R"({"objects": [{"prefab": "Panel", "id": "ui", "overrides": {"timerLabel": {"components": {"Probe": {"count": "x"}}}}}]})",
         "scenes/Snippet.json: object \"ui/timerLabel\" component \"Probe\" field \"count\": expected a number, got "
         "\"x\""},
        {R"({"objects": [{"prefab": "Panel", "id": "ui"}, {"id": "ui/timerLabel"}]})",
         "scenes/Snippet.json: object \"#1\" field \"id\": \"ui/timerLabel\" may not contain ..."},
    };

    // Loaded once for all cases, so damage done by one failed load would also upset the checks of
    // the cases after it.
    scenes().loadNow("Plain");
    const auto objects = world.objects();
    Counting* thing = comp<Counting>("thing");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.snippet);
        const std::string got = loadError(c.snippet);
        std::string want = c.message;
        // Three dots at the end mean that only the beginning is compared. The dots are cut off but
        // the space before them stays, so "may not contain ..." still requires that space. The
        // size check keeps a text of dots alone from turning into an empty prefix that matches
        // anything.
        if (want.size() > 3 && want.ends_with("...")) {
            want.resize(want.size() - 3);
            EXPECT_EQ(got.substr(0, want.size()), want) << got;
        } else {
            EXPECT_EQ(got, want);
        }
        EXPECT_EQ(world.objects(), objects);
        EXPECT_EQ(scenes().activeSceneName(), "Plain");
    }
    // Gives leftovers of the failed loads a chance to awake or start, and lets thing start and
    // update exactly once.
    frame();
    // Nothing of the failed loads ever woke, and the running scene was never disturbed.
    EXPECT_TRUE(probeLog().empty()) << probeLog().front();
    EXPECT_EQ(thing->log, (std::vector<std::string>{"awake", "onEnable", "start", "update"}));
    // The one record is Plain's own, so none of the failed snippets was counted as a load.
    EXPECT_EQ(world.trace().count("scene"), 1u);
}

// A button's call with a target that names no object used to be followed as a null object while
// the scene loaded (a crash for null). Every malformed call is refused with the call and key named.
TEST_F(SceneTest, AWiredCallThatNamesNoTargetOrMethodIsRefusedAndTheSceneKept) {
    struct Case {
        const char* call;
        // Null marks a call that is well formed and has to load.
        const char* message;  // after "... field \"onClick\": call [0]: "
    };
    // The first six rows have a target that is no reference at all, among them a bare "@" with no
    // id after it. The target "@nosuch" has the right form and fails only in the lookup, hence its
    // different message.
    const Case cases[] = {
        {R"({"target": null, "method": "Bump"})", "\"target\": expected a reference \"@id\", got null"},
        {R"({"target": "", "method": "Bump"})", "\"target\": expected a reference \"@id\", got \"\""},
        {R"({"target": 0, "method": "Bump"})", "\"target\": expected a reference \"@id\", got 0"},
        {R"({"target": [], "method": "Bump"})", "\"target\": expected a reference \"@id\", got []"},
        {R"({"target": {}, "method": "Bump"})", "\"target\": expected a reference \"@id\", got {}"},
        {R"({"target": "@", "method": "Bump"})", "\"target\": expected a reference \"@id\", got \"@\""},
        {R"({"target": "@nosuch", "method": "Bump"})", "\"target\": no object with id 'nosuch'"},
        {R"({"target": "@counter", "method": null})", "\"method\": expected a method name, got null"},
        {R"({"target": "@counter", "method": 5})", "\"method\": expected a method name, got 5"},
        {R"({"target": "@counter", "method": "Bump", "component": 3})",
         "\"component\": expected a component type, got 3"},
        {R"({"target": "@counter", "method": "BumpBy", "arg": {}})",
         "\"arg\": an argument must be a number, string or bool, got {}"},
        {R"({"target": "@counter", "method": "Bump", "args": 1})",
         "unknown key \"args\" (a call has \"target\", \"component\", \"method\", \"arg\")"},
        {R"({"target": "@counter", "method": "Bump", "component": "Counting"})", nullptr},
    };
    scenes().loadNow("Plain");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Puts the call into the click event of b. The object counter stands in the same scene, so
        // rows that name it get past the target and fail on another key. The tail closes the call
        // list, the button, the components, the object, the object list and the document, in that
        // order.
        const std::string scene = std::string(R"({"objects": [{"id": "counter", "components": [{"type": "Counting"}]},
            {"id": "b", "components": [{"type": "RectTransform"}, {"type": "Button", "onClick": [)") +
                                  c.call + "]}]}]}";
        const std::string got = loadError(scene);
        if (!c.message) {
            EXPECT_EQ(got, "(no error)");
            // The good call's scene has replaced Plain, which the checks of any later row expect
            // to be active. This extra load is included in the count at the end.
            scenes().loadNow("Plain");
            continue;
        }
        EXPECT_EQ(got,
                  std::string("scenes/Snippet.json: object \"b\" component \"Button\" field \"onClick\": call [0]: ") +
                      c.message);
        EXPECT_EQ(scenes().activeSceneName(), "Plain");
    }
    frame();
    // Plain, the well-formed call's scene, Plain again: no refused load counted as one.
    EXPECT_EQ(world.trace().count("scene"), 3u);
}

}  // namespace
