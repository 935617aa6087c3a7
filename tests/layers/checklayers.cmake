# Fails when a source includes a header of a layer it must not reach: each
# folder below with the include prefixes that belong to the layers above it.
# Run as `cmake -DROOT=<source tree> -P checklayers.cmake`.
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()

# folder|include prefixes it may not use, comma-separated
set(rules
  "platform|jz3/,engine/,common/,launcher/,host/,minigame/"
  "graphics|engine/,common/,launcher/,host/,minigame/"
  "engine|common/,launcher/,host/,minigame/"
  "plugins/common|launcher/,host/,minigame/"
  "plugins|launcher/,host/"
  "launcher|engine/,common/,host/,minigame/"
  "host|common/,minigame/")

set(found 0)
foreach(rule ${rules})
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 forbidden)
  string(REPLACE "," ";" forbidden "${forbidden}")
  file(GLOB_RECURSE sources RELATIVE ${ROOT}
       ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.inc)
  foreach(source ${sources})
    file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" header "${line}")
      foreach(prefix ${forbidden})
        string(FIND "${header}" "${prefix}" at)
        if(at EQUAL 0)
          message(SEND_ERROR "${source} (${folder}) includes ${header}: ${folder} is below that layer")
          math(EXPR found "${found} + 1")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(found GREATER 0)
  message(FATAL_ERROR "${found} includes reach up a layer (see the table in ARCHITECTURE.md)")
endif()
