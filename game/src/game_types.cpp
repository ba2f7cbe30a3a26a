/*
 * Gathers the registration of all component families into one call. registerSoundTypes() shows
 * what such a function does: it adds its components to the type registry with their fields and
 * methods under string names. The call has to come before a scene or prefab that uses these types
 * is loaded, since the loader finds them by name.
 */
#include "game/game_types.hpp"

#include "game/components/erase_task_types.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/flow_types.hpp"
#include "game/flow/menu_types.hpp"
#include "game/flow/sound_types.hpp"
#include "game/levels/Bedroom/bedroom_types.hpp"
#include "game/levels/Carpet/carpet_types.hpp"
#include "game/levels/ClothCleaning/cloth_cleaning_types.hpp"
#include "game/levels/FaceSpa/face_spa_types.hpp"
#include "game/levels/FanManager/fan_types.hpp"
#include "game/levels/FloorCleaning/floor_cleaning_types.hpp"
#include "game/levels/HairClean/hair_clean_types.hpp"
#include "game/levels/Kitchen/kitchen_types.hpp"
#include "game/levels/LegSpa/leg_spa_types.hpp"
#include "game/levels/Letter/letter_types.hpp"
#include "game/levels/LipSpa/lip_spa_types.hpp"
#include "game/levels/LivingRoom/living_room_types.hpp"
#include "game/levels/Melon/melon_types.hpp"
#include "game/levels/Pool/pool_types.hpp"
#include "game/levels/Sushi/sushi_types.hpp"
#include "game/levels/ToiletClean/toilet_clean_types.hpp"
#include "game/levels/Vegetable/vegetable_types.hpp"
#include "game/levels/Window/window_types.hpp"

// Every game component type, for the scene loader. A new level family adds its line here.
void registerGameTypes() {
    // A new family needs its include above as well as its call here. If the call is forgotten the
    // program still builds, and the gap shows up only at run time, when a component name is not
    // found in the registry.
    registerFlowTypes();
    // This covers more than sounds: SettingManager, with the pause panel, and VibLoop are
    // registered there too.
    registerSoundTypes();
    registerMenuTypes();
    registerToolTypes();
    registerEraseTaskTypes();
    registerToiletCleanTypes();
    registerPoolTypes();
    registerWindowTypes();
    registerFloorCleaningTypes();
    registerCarpetTypes();
    registerFanTypes();
    registerLipSpaTypes();
    registerLegSpaTypes();
    registerSushiTypes();
    registerVegetableTypes();
    registerKitchenTypes();
    registerLivingRoomTypes();
    registerClothCleaningTypes();
    registerBedroomTypes();
    registerLetterTypes();
    registerHairCleanTypes();
    registerFaceSpaTypes();
    registerMelonTypes();
}
