# The level list is the run of the build list (assets/build.json) from its "levels" entry's
# "first" scene to its "last"; the game reads it from there (game/flow/level_list.hpp). Every
# build checks that each level has what it needs to ship: its scene, its walkthrough, its art,
# a button on the level map with a picture of its own, and a session that names the next level. A level that lacks one fails the
# build with a line naming the level and what to add (docs/levels.md lists every place).
set(SPOTLESS_LEVEL_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_levels.cmake)

function(spotless_check_levels)
  set(assets ${CMAKE_SOURCE_DIR}/assets)
  # Runs on every build: a removed file has no timestamp to make a stamped check run again.
  add_custom_target(level_list_check ALL
    COMMAND ${CMAKE_COMMAND} -DASSETS=${assets} -P ${SPOTLESS_LEVEL_CHECK}
    COMMENT "Checking the level list (assets/build.json)"
    VERBATIM)
endfunction()
