#include "game/game_types.hpp"

#include "game/components/erase_task_types.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/flow_types.hpp"
#include "game/flow/menu_types.hpp"
#include "game/flow/sound_types.hpp"
#include "game/levels/FaceSpa/face_spa_types.hpp"
#include "game/levels/Melon/melon_types.hpp"
#include "game/levels/Pool/pool_types.hpp"
#include "game/levels/ToiletClean/toilet_clean_types.hpp"
#include "game/levels/Window/window_types.hpp"

// Every game component type, for the scene loader. A new level family adds its line here.
void registerGameTypes() {
    registerFlowTypes();
    registerSoundTypes();
    registerMenuTypes();
    registerToolTypes();
    registerEraseTaskTypes();
    registerToiletCleanTypes();
    registerPoolTypes();
    registerWindowTypes();
    registerFaceSpaTypes();
    registerMelonTypes();
}
