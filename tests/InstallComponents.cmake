# SPDX-License-Identifier: GPL-3.0-or-later
cmake_minimum_required(VERSION 3.25)
# Installs each component of the build in BINARY_DIR into a folder of its own below WORK_DIR and checks what
# lands there: the app's component holds the app and nothing of the tools or the demo shop, the demo shop's
# holds no test hooks page. Run with cmake -P.
set(expected_app bin/zelk lib/zelk/web-process-extensions/libzelk-web-process-extension.so
  share/applications/com.zelk.Zelk.desktop share/metainfo/com.zelk.Zelk.metainfo.xml
  share/icons/hicolor/scalable/apps/com.zelk.Zelk.svg share/icons/hicolor/symbolic/apps/com.zelk.Zelk-symbolic.svg
  share/locale/sv/LC_MESSAGES/zelk.mo share/man/man1/zelk.1)
set(expected_tools bin/zelk-check share/man/man1/zelk-check.1)
set(expected_demo bin/zelk-demo-shop share/zelk/demoshop/data/templates/layout.html)
set(forbidden_app zelk-check zelk-demo-shop demoshop)
set(forbidden_tools bin/zelk$ zelk-demo-shop)
set(forbidden_demo test-hooks bin/zelk$ zelk-check)

file(REMOVE_RECURSE ${WORK_DIR})
foreach(component app tools demo)
  set(prefix ${WORK_DIR}/${component})
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --component ${component} --prefix ${prefix}
    OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmake --install --component ${component} failed")
  endif()
  file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
  foreach(path ${expected_${component}})
    if(NOT path IN_LIST installed)
      message(FATAL_ERROR "component ${component} lacks ${path}; it has: ${installed}")
    endif()
  endforeach()
  foreach(pattern ${forbidden_${component}})
    foreach(path ${installed})
      if(path MATCHES "${pattern}")
        message(FATAL_ERROR "component ${component} installs ${path}")
      endif()
    endforeach()
  endforeach()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
