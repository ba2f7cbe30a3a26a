// The world's ground floor hands the rooms below the world the very services the World owns.
#include <gtest/gtest.h>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world_core.hpp"
#include "engine/input/gui.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/animation.hpp"
#include "engine/motion/clip_source.hpp"
#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/host.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/assets.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"

namespace {

using namespace engine;

// The tests check that a world gives out the same objects through its WorldCore base as through
// its own accessors. The fixture builds a fresh world for each test and keeps a second, const
// reference to it as its base, so both views look at one object. Lookups by type go through that
// reference and the results are compared by address.
struct WorldServices : ::testing::Test {
    void SetUp() override { setLogToStderr(false); }
    World world{WorldOptions{.temporaryStore = true}};
    const WorldCore& core = world;
};

TEST_F(WorldServices, EachServiceOfTheDirectoryIsTheWorldsOwn) {
    // The services have unrelated types, so each row stores plain addresses, which lets one loop
    // compare them all.
    const struct {
        const char* name;
        const void* provided;
        const void* owned;
    } cases[] = {
        {"physics", &core.service<Physics>(), &world.physics()},
        {"camera", &core.service<Camera>(), &world.camera()},
        {"input", &core.service<Input>(), &world.input()},
        {"tweens", &core.service<TweenManager>(), &world.tweens()},
        // The game's store, not the device's shared preferences beside it.
        {"store", &core.service<KeyValueStore>(), &world.store()},
        {"resources", &core.service<Resources>(), &world.resources()},
        {"host", &core.service<HostPlatform>(), &world.host()},
        {"audio", &core.service<AudioSystem>(), &world.audio()},
        {"assets", &core.service<AssetLibrary>(), &world.assets()},
        {"ui", &core.service<UiSystem>(), &world.ui()},
        {"gui", &core.service<Gui>(), &world.gui()},
        {"scenes", &core.service<SceneManager>(), &world.scenes()},
    };
    for (const auto& c : cases) {
        // Adds the row's name to a failure, since the addresses alone would not tell which service
        // differs.
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.provided, nullptr);
        EXPECT_EQ(c.provided, c.owned);
    }
    // The store row would also pass if both accessors led to one object; this shows that they are
    // two.
    EXPECT_NE(&core.service<KeyValueStore>(), &world.sharedPreferences());
}

TEST_F(WorldServices, ClipsNamedAtRunTimeAreLookedUpInTheAssetLibrary) {
    auto* source = core.findService<AnimationClipSource>();
    // Asserted rather than expected, because the pointer is dereferenced below.
    ASSERT_NE(source, nullptr);
    AnimationClip clip;
    clip.name = "wave";
    AnimationClip* added = world.assets().addAnimationClip(clip);
    // The match is with the pointer the library returned, not with the local clip.
    EXPECT_EQ(source->animationClip("wave"), added);
    EXPECT_EQ(source->animationClip("no such clip"), nullptr);
}

TEST_F(WorldServices, ATypeNobodyProvidesIsNotFound) {
    // Being local to this test, the type cannot be named by code elsewhere, so nothing can have
    // provided it.
    struct Unprovided {};
    EXPECT_EQ(core.findService<Unprovided>(), nullptr);
}

TEST_F(WorldServices, ObjectsSeeTheirWorldFromBothFloors) {
    GameObject* o = world.createObject("o");
    EXPECT_EQ(&o->world(), &world);
    EXPECT_EQ(&o->worldCore(), &core);
    // Each current() is compared with a pointer of its own static type, base with base and world
    // with world.
    EXPECT_EQ(WorldCore::current(), &core);
    EXPECT_EQ(World::current(), &world);
}

}  // namespace
