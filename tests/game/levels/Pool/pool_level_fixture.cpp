/*
 * Defines the level accessor here because the header only forward-declares PoolManager.
 */
#include "pool_level_fixture.hpp"

#include "game/levels/Pool/pool_manager.hpp"

namespace pool_test {

PoolManager& PoolRun::level() { return component<PoolManager>("level"); }

}  // namespace pool_test
