# SPDX-License-Identifier: GPL-3.0-or-later
# Runs cmake/ReleaseGuard.cmake on a table of configurations and checks which it refuses. Run with cmake -P
# and -DGUARD=<path of ReleaseGuard.cmake>.
cmake_minimum_required(VERSION 3.25)
# Each case: expected outcome (ok, fail, warn) | settings URL | prefix chosen | demo | tile URL | attribution
set(cases
  "fail|http://127.0.0.1:8088/appsettings.json|ON|OFF||"
  "fail|http://LOCALHOST:8088/appsettings.json|ON|OFF||"
  "fail|http://[::1]:8088/appsettings.json|ON|OFF||"
  "fail|http://127.1.2.3/appsettings.json|ON|OFF||"
  "ok|http://127.0.0.1:8088/appsettings.json|ON|ON||"
  "ok|http://127.0.0.1:8088/appsettings.json|OFF|OFF||"
  "warn|https://m.shop.example/appsettings.json|ON|OFF||"
  "warn|http://127.0.0.1.shop.example/appsettings.json|ON|OFF||"
  "ok|https://m.shop.example/appsettings.json|ON|OFF|https://tiles.shop.example/{z}/{x}/{y}.png|© Shop maps"
  "fail|https://m.shop.example/appsettings.json|ON|OFF|https://tiles.shop.example/{z}/{x}/{y}.png|"
  "warn|http://m.shop.example/appsettings.json|ON|OFF|https://tiles.shop.example/{z}/{x}/{y}.png|© Shop maps"
  "warn|HTTP://m.shop.example/appsettings.json|ON|OFF|https://tiles.shop.example/{z}/{x}/{y}.png|© Shop maps"
  "ok|http://m.shop.example/appsettings.json|OFF|OFF|https://tiles.shop.example/{z}/{x}/{y}.png|© Shop maps"
  "ok|http://m.shop.example/appsettings.json|ON|ON|https://tiles.shop.example/{z}/{x}/{y}.png|© Shop maps")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 expected)
  list(GET fields 1 url)
  list(GET fields 2 chosen)
  list(GET fields 3 demo)
  list(GET fields 4 tiles)
  list(GET fields 5 attribution)
  execute_process(COMMAND ${CMAKE_COMMAND} -DZELK_SETTINGS_URL=${url} -DZELK_PREFIX_CHOSEN=${chosen}
      -DZELK_DEMO=${demo} "-DZELK_TILE_URL=${tiles}" "-DZELK_TILE_ATTRIBUTION=${attribution}"
      -DCMAKE_INSTALL_PREFIX=/usr -P ${GUARD}
    RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(failed)
    set(outcome fail)
  elseif(err MATCHES "CMake Warning")
    set(outcome warn)
  else()
    set(outcome ok)
  endif()
  if(NOT outcome STREQUAL expected)
    message(FATAL_ERROR "${entry}: ${outcome}, expected ${expected}\n${err}")
  endif()
endforeach()
