# The parameter plug-in's part of the sample game: its data table, the
# calendar, lesson and event modules, and its generated data.
target_sources(hibariart PRIVATE ${HIBARI_SRC}/art/parameterart.cpp)
list(APPEND HIBARI_MODULES calendar lesson event)

set(HIBARI_PARAMETER_STAMP ${CMAKE_CURRENT_BINARY_DIR}/parameter-data.stamp)
add_custom_command(OUTPUT ${HIBARI_PARAMETER_STAMP}
  COMMAND hibari_genart ${HIBARI_OUT} parameter
  COMMAND ${CMAKE_COMMAND} -E touch ${HIBARI_PARAMETER_STAMP}
  DEPENDS hibari_genart
  COMMENT "Drawing the sample game's calendar and parameter screens")
list(APPEND HIBARI_OUTPUTS ${HIBARI_PARAMETER_STAMP})
