# SPDX-License-Identifier: GPL-3.0-or-later
# Refuses a configuration that would ship a dead app. Reads ZELK_SETTINGS_URL, ZELK_PREFIX_CHOSEN (the
# install prefix was given, not CMake's own), ZELK_DEMO, ZELK_TILE_URL, ZELK_TILE_ATTRIBUTION and
# CMAKE_INSTALL_PREFIX; included by the top CMakeLists.txt, and run alone (cmake -P) by the test
# release_guard.
# A build for installing (a prefix given on purpose, as packagers do) whose app asks this machine for its
# settings would show "No connection" on every other machine: that is a demo, and has to say so.
string(REGEX MATCH "^[a-zA-Z][a-zA-Z0-9+.-]*://(\\[[^]]*\\]|[^/:?#]*)" settings_authority "${ZELK_SETTINGS_URL}")
set(settings_host "${CMAKE_MATCH_1}")
string(TOLOWER "${settings_host}" settings_host)
if(settings_host MATCHES "^(127\\.[0-9.]+|localhost|localhost\\.|\\[::1\\]|\\[0*:0*:0*:0*:0*:0*:0*:0*1\\]|0\\.0\\.0\\.0|)$")
  set(settings_on_this_machine ON)
else()
  set(settings_on_this_machine OFF)
endif()
if(settings_on_this_machine AND ZELK_PREFIX_CHOSEN AND NOT ZELK_DEMO)
  message(FATAL_ERROR
    "ZELK_SETTINGS_URL is ${ZELK_SETTINGS_URL}, on this machine (the demo shop's), but this build is for "
    "installing into ${CMAKE_INSTALL_PREFIX}: installed elsewhere the app would find no shop and show "
    "\"No connection\". Give the shop's settings URL (-DZELK_SETTINGS_URL=https://...), or -DZELK_DEMO=ON "
    "for a demo that runs against zelk-demo-shop.")
endif()
# A shop reached over plain http hands whoever sits on the network path (a café's Wi-Fi) the settings
# document: every URL the app loads and every label it shows.
string(TOLOWER "${ZELK_SETTINGS_URL}" settings_url_lower)
if(settings_url_lower MATCHES "^http://" AND NOT settings_on_this_machine AND ZELK_PREFIX_CHOSEN AND NOT ZELK_DEMO)
  message(WARNING
    "ZELK_SETTINGS_URL is ${ZELK_SETTINGS_URL}, plain http: anyone on the network path can change which pages "
    "the app loads and what it shows. Give the shop's https URL.")
endif()
if(ZELK_TILE_URL AND NOT ZELK_TILE_ATTRIBUTION)
  message(FATAL_ERROR "ZELK_TILE_URL is set without ZELK_TILE_ATTRIBUTION: the map must credit its tiles")
endif()
if(NOT ZELK_TILE_URL AND NOT ZELK_DEMO AND ZELK_PREFIX_CHOSEN)
  message(WARNING
    "The store map's tiles come from OpenStreetMap's servers, whose usage policy asks heavy users for a "
    "source of their own: give one with -DZELK_TILE_URL=... -DZELK_TILE_ATTRIBUTION=...")
endif()
