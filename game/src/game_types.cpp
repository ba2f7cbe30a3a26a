#include "game/game_types.hpp"

#include "game/flow/flow_types.hpp"
#include "game/flow/menu_types.hpp"
#include "game/flow/sound_types.hpp"

// The interaction components and level families arrive module by module; each registers once
// its header exists.
#if __has_include("game/components/tool_types.hpp")
#include "game/components/tool_types.hpp"
#define SPOTLESS_GAME_HAS_TOOL_TYPES 1
#endif
#if __has_include("game/components/erase_task_types.hpp")
#include "game/components/erase_task_types.hpp"
#define SPOTLESS_GAME_HAS_ERASE_TASK_TYPES 1
#endif
// One registration per level family.
#if __has_include("game/levels/ToiletClean/toilet_clean_types.hpp")
#include "game/levels/ToiletClean/toilet_clean_types.hpp"
#define SPOTLESS_GAME_HAS_TOILET_TYPES 1
#endif
#if __has_include("game/levels/Pool/pool_types.hpp")
#include "game/levels/Pool/pool_types.hpp"
#define SPOTLESS_GAME_HAS_POOL_TYPES 1
#endif

void registerGameTypes() {
    registerFlowTypes();
    registerSoundTypes();
    registerMenuTypes();
#ifdef SPOTLESS_GAME_HAS_TOOL_TYPES
    registerToolTypes();
#endif
#ifdef SPOTLESS_GAME_HAS_ERASE_TASK_TYPES
    registerEraseTaskTypes();
#endif
#ifdef SPOTLESS_GAME_HAS_TOILET_TYPES
    registerToiletCleanTypes();
#endif
#ifdef SPOTLESS_GAME_HAS_POOL_TYPES
    registerPoolTypes();
#endif
}
