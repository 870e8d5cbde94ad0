# SPDX-License-Identifier: GPL-3.0-or-later
# Which folders the code of each folder may include from, so that the layers depend one way only: the
# screens never reach into the toolkit code or into each other against the grain, and the toolkit code
# never reaches into the screens. Run as a test: cmake -DSOURCE_DIR=<repository> -P IncludeLayers.cmake
# (the toolkit headers themselves are kept out of the toolkit-free code by cmake/forbidden).
#
# Each entry: a folder (its own files, not its sub-folders) and the project folders it may include from.
cmake_minimum_required(VERSION 3.25)

set(layers
  "platform:platform"
  "platform/glib:platform platform/glib"
  "platform/simdjson:platform platform/simdjson"
  "platform/soup:platform platform/glib platform/soup"
  "platform/gtk:platform platform/glib platform/soup platform/gtk platform/gtk/webextension"
  "platform/gtk/webextension:platform/gtk/webextension"
  "settings:platform settings"
  "search:platform settings search"
  "storelocator:platform settings storelocator"
  "browser:platform settings search storelocator browser"
  "app:platform platform/glib platform/simdjson platform/soup platform/gtk settings search storelocator browser app"
  "tools:platform platform/glib platform/simdjson platform/soup settings search storelocator browser app tools"
  "demoshop:platform platform/glib demoshop")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(faults "")
foreach(entry IN LISTS layers)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE " " ";" allowed "${allowed}")
  file(GLOB sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.c")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      get_filename_component(from "${header}" DIRECTORY)
      # A header without a folder is generated (BuildConfig.h) or lies beside the file.
      if(from STREQUAL "" OR NOT EXISTS "${SOURCE_DIR}/${header}")
        continue()
      endif()
      if(NOT from IN_LIST allowed)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        list(JOIN allowed ", " allowedText)
        list(APPEND faults "${shown} includes ${header}: ${folder}/ may include from ${allowedText} only")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes against the layers:\n  ${text}")
endif()
message(STATUS "every include follows the layers")
