# The mini-game's part of the sample game: its data table and drawn data,
# the CDash type, the module that plays a stage from the menu, then names a
# new hi-score and shows the board, and the module of the tutorial.
target_sources(hibariart PRIVATE ${HIBARI_SRC}/art/minigameart.cpp ${HIBARI_SRC}/art/rankart.cpp)
add_executable(hibari_minigameart ${HIBARI_SRC}/art/minigamedraw.cpp)
target_link_libraries(hibari_minigameart PRIVATE tqimagetools)
list(APPEND HIBARI_TYPES CDash)
list(APPEND HIBARI_MODULES minigame tutorial)

set(HIBARI_MINIGAME_STAMP ${CMAKE_CURRENT_BINARY_DIR}/minigame-data.stamp)
add_custom_command(OUTPUT ${HIBARI_MINIGAME_STAMP}
  COMMAND hibari_genart ${HIBARI_OUT} minigame rank
  COMMAND hibari_minigameart ${HIBARI_OUT}
  COMMAND ${CMAKE_COMMAND} -E touch ${HIBARI_MINIGAME_STAMP}
  DEPENDS hibari_genart hibari_minigameart
  COMMENT "Drawing the sample game's mini-game stages, effects, sounds, music and hi-score screens")
list(APPEND HIBARI_OUTPUTS ${HIBARI_MINIGAME_STAMP})
