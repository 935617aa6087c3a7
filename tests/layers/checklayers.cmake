# Fails when a source includes a header of a folder its row does not allow.
# Run as `cmake -DROOT=<source tree> -P checklayers.cmake`; with
# -DPLANT=<source>|<header> the check reads that source as if it also
# included that header ("name" by default, <name> as written), which is how
# the self-tests plant includes that must fail.
#
# Every header of the tree belongs to a folder: the folder of its file, or,
# for an include through an include root (`<folder>/include/<root>/`, found
# in the tree, so no root can be missed), the folder that holds the root.
# Headers that are not the tree's (the C++ library, SDL, gtest, ...) are
# not checked.
cmake_minimum_required(VERSION 3.20)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()

# folder|the folders it may include besides itself, comma-separated.
# `plugins/*` is every plug-in folder, each a folder of its own: a plug-in
# includes the shared plug-in code and the layers below, never another
# plug-in.  The order is the layers' from the bottom up (ARCHITECTURE.md).
set(rows
  "platform|"
  "graphics|platform"
  "engine|graphics,platform"
  "plugins/common|engine,graphics,platform"
  "plugins/*|plugins/common,engine,graphics,platform"
  "launcher|graphics,platform"
  "host|launcher,engine,graphics,platform"
  "tools|"
  "apps|tools,platform"
  "bench|plugins/*,plugins/common,host,launcher,engine,graphics,platform,tools,apps"
  "tests|plugins/*,plugins/common,host,launcher,engine,graphics,platform,tools,apps")

set(tops)
foreach(row ${rows})
  string(REGEX REPLACE "[|/].*" "" top "${row}")
  list(APPEND tops ${top})
endforeach()
list(REMOVE_DUPLICATES tops)

# The folder a path of the tree belongs to: plugins/<name> for a plug-in,
# else the first row folder it lies in; empty outside every row.
function(ownerof path out)
  set(owner "")
  if(path MATCHES "^plugins/common/")
    set(owner plugins/common)
  elseif(path MATCHES "^plugins/([^/]+)/")
    set(owner plugins/${CMAKE_MATCH_1})
  elseif(path MATCHES "^([^/]+)/")
    if(CMAKE_MATCH_1 IN_LIST tops)
      set(owner ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${out} "${owner}" PARENT_SCOPE)
endfunction()

# The row of a folder, and whether a folder matches an entry of a row.
function(rowof owner out)
  if(owner MATCHES "^plugins/" AND NOT owner STREQUAL "plugins/common")
    set(key "plugins/*")
  else()
    set(key "${owner}")
  endif()
  set(${out} "" PARENT_SCOPE)
  foreach(row ${rows})
    string(REPLACE "|" ";" parts "${row}")
    list(GET parts 0 folder)
    if(folder STREQUAL key)
      list(LENGTH parts n)
      set(allowed "")
      if(n GREATER 1)
        list(GET parts 1 allowed)
        string(REPLACE "," ";" allowed "${allowed}")
      endif()
      set(${out} "${allowed}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

function(allows owner allowed target out)
  set(ok FALSE)
  if(target STREQUAL owner)
    set(ok TRUE)
  endif()
  foreach(a ${allowed})
    if(a STREQUAL target)
      set(ok TRUE)
    elseif(a STREQUAL "plugins/*" AND target MATCHES "^plugins/" AND NOT target STREQUAL "plugins/common")
      set(ok TRUE)
    endif()
  endforeach()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

# Every source and header of the row folders, and the include roots.
set(globs)
foreach(top ${tops})
  list(APPEND globs ${ROOT}/${top}/*.h ${ROOT}/${top}/*.cpp ${ROOT}/${top}/*.c ${ROOT}/${top}/*.inc)
endforeach()
file(GLOB_RECURSE sources RELATIVE ${ROOT} ${globs})
list(SORT sources)
foreach(source ${sources})
  if(source MATCHES "^(.*)/include/([^/]+)/")
    set(rootname ${CMAKE_MATCH_2})
    if(NOT DEFINED root_${rootname})
      ownerof("${source}" owner)
      set(root_${rootname} ${owner})
    endif()
  endif()
  # The folders that hold a header of each bare name.
  get_filename_component(base ${source} NAME)
  ownerof("${source}" owner)
  list(APPEND named_${base} ${owner})
endforeach()

# The folder of an included header (for a bare name, every folder with a
# header of that name); empty for a header that is not the tree's.
function(headerowner source header quoted out)
  set(${out} "" PARENT_SCOPE)
  string(REGEX MATCH "^[^/]+" first "${header}")
  if(header MATCHES "/" AND DEFINED root_${first})
    set(${out} "${root_${first}}" PARENT_SCOPE)
    return()
  endif()
  if(NOT quoted)
    return()
  endif()
  get_filename_component(dir ${source} DIRECTORY)
  if(EXISTS ${ROOT}/${dir}/${header})
    get_filename_component(full ${ROOT}/${dir}/${header} ABSOLUTE)
    file(RELATIVE_PATH rel ${ROOT} ${full})
    ownerof("${rel}" owner)
    if(owner STREQUAL "")
      set(owner "(outside every folder: ${rel})")
    endif()
    set(${out} "${owner}" PARENT_SCOPE)
    return()
  endif()
  # A bare name found through an include path.
  if(NOT header MATCHES "/")
    get_filename_component(base ${header} NAME)
    set(${out} "${named_${base}}" PARENT_SCOPE)
  endif()
endfunction()

set(plant_source "")
if(PLANT)
  string(REPLACE "|" ";" plant "${PLANT}")
  list(GET plant 0 plant_source)
  list(GET plant 1 plant_header)
  if(NOT plant_source IN_LIST sources)
    message(FATAL_ERROR "PLANT names ${plant_source}, which is no source of the tree")
  endif()
endif()

set(found 0)
foreach(source ${sources})
  ownerof("${source}" owner)
  rowof("${owner}" allowed)
  file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  if(source STREQUAL plant_source)
    if(plant_header MATCHES "^<")
      list(APPEND includes "#include ${plant_header}")
    else()
      list(APPEND includes "#include \"${plant_header}\"")
    endif()
  endif()
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">].*" "\\1;\\2" parsed "${line}")
    list(GET parsed 0 delimiter)
    list(GET parsed 1 header)
    set(quoted FALSE)
    if(delimiter STREQUAL "\"")
      set(quoted TRUE)
    endif()
    headerowner("${source}" "${header}" ${quoted} targets)
    if(targets STREQUAL "")
      continue()
    endif()
    # A bare name may stand for several headers: one the row allows will do.
    set(ok FALSE)
    set(first "")
    foreach(target ${targets})
      if(first STREQUAL "")
        set(first "${target}")
      endif()
      allows("${owner}" "${allowed}" "${target}" permitted)
      if(permitted)
        set(ok TRUE)
      endif()
    endforeach()
    if(NOT ok)
      message(SEND_ERROR "${source} (${owner}) includes ${header} of ${first}, which its row does not allow")
      math(EXPR found "${found} + 1")
    endif()
  endforeach()
endforeach()
if(found GREATER 0)
  message(FATAL_ERROR "${found} includes reach a folder their row does not allow (see the table in ARCHITECTURE.md)")
endif()
