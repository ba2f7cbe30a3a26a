# The assets folder the game reads, in the build folder: every entry of the source assets/ linked
# in (scenes, prefabs, art, walkthroughs...: edits show at once) beside the generated sprites/ and
# audio/ this build writes. Generated files never land in the work tree, and two build folders
# never write the same files. The app finds this folder beside its program; tests and benchmarks
# are given it (SPOTLESS_ASSETS_DIR).
set(SPOTLESS_ASSETS_SOURCE ${CMAKE_SOURCE_DIR}/assets)
set(SPOTLESS_ASSETS_DIR ${CMAKE_BINARY_DIR}/assets)
# Generated here only; a source entry of the same name (left by an older build) is not linked.
set(SPOTLESS_GENERATED_ASSET_FOLDERS sprites audio)

file(MAKE_DIRECTORY ${SPOTLESS_ASSETS_DIR})
# Configured again when an entry is added to or removed from assets/.
file(GLOB _asset_entries LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${SPOTLESS_ASSETS_SOURCE}
     ${SPOTLESS_ASSETS_SOURCE}/*)
foreach(entry ${_asset_entries})
  if(entry IN_LIST SPOTLESS_GENERATED_ASSET_FOLDERS OR entry MATCHES "^\\.")
    continue()
  endif()
  file(CREATE_LINK ${SPOTLESS_ASSETS_SOURCE}/${entry} ${SPOTLESS_ASSETS_DIR}/${entry} SYMBOLIC)
endforeach()
# Links whose source entry is gone.
file(GLOB _linked LIST_DIRECTORIES true RELATIVE ${SPOTLESS_ASSETS_DIR} ${SPOTLESS_ASSETS_DIR}/*)
foreach(entry ${_linked})
  if(IS_SYMLINK ${SPOTLESS_ASSETS_DIR}/${entry} AND NOT entry IN_LIST _asset_entries)
    file(REMOVE ${SPOTLESS_ASSETS_DIR}/${entry})
  endif()
endforeach()
