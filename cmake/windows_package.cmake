# The Windows zip (cpack -G ZIP, or the package target): the programs at its top, beside
# samples\ and docs\ (the manual pages as text) and README.txt, so that the unpacked folder
# runs as it is.
install(TARGETS kuv RUNTIME DESTINATION .)
set(KUV_WINDOWS_PAGES kuv.1)
if(PNG_FOUND)
  install(TARGETS q0png RUNTIME DESTINATION .)
  list(APPEND KUV_WINDOWS_PAGES q0png.1)
endif()
if(TARGET kuv-lut)
  install(TARGETS kuv-lut RUNTIME DESTINATION .)
  list(APPEND KUV_WINDOWS_PAGES kuv-lut.1)
endif()
if(TARGET kuv-studio)
  install(TARGETS kuv-studio RUNTIME DESTINATION .)
  list(APPEND KUV_WINDOWS_PAGES kuv-studio.1)
endif()
install(DIRECTORY samples/ DESTINATION samples
  FILES_MATCHING PATTERN "KUV.PRC" PATTERN "KUV.GTH" PATTERN "*.tbl" PATTERN "*.mtx"
  PATTERN "*.opr" PATTERN "chart.q0" PATTERN "chart.ipr")

include(cmake/man_pages.cmake)
find_program(KUV_GROFF groff)
set(KUV_WINDOWS_TEXTS)
if(KUV_GROFF)
  foreach(page IN LISTS KUV_WINDOWS_PAGES)
    # Written while configuring: a changed page configures again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS docs/${page})
    # The example files are in samples\ beside the program.
    kuv_write_page(${CMAKE_CURRENT_SOURCE_DIR}/docs/${page}
      ${CMAKE_CURRENT_BINARY_DIR}/man-windows/${page} ${PROJECT_VERSION} "samples" "" written)
    string(REGEX REPLACE "\\.1$" ".txt" text ${page})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/windows-text/docs/${text})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DPAGE=${written} -DOUT=${out} -DGROFF=${KUV_GROFF}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows_text.cmake
      DEPENDS ${written} cmake/windows_text.cmake VERBATIM)
    list(APPEND KUV_WINDOWS_TEXTS ${out})
    install(FILES ${out} DESTINATION docs)
  endforeach()
else()
  message(STATUS "groff missing (Debian: groff-base): the zip has no manual pages")
endif()
foreach(pair IN ITEMS "windows-readme.txt=README.txt" "copyright=docs/copyright.txt")
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 source)
  list(GET pair 1 target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/windows-text/${target})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DTEXT=${CMAKE_CURRENT_SOURCE_DIR}/docs/${source}
      -DOUT=${out} -DVERSION=${PROJECT_VERSION}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows_text.cmake
    DEPENDS docs/${source} cmake/windows_text.cmake VERBATIM)
  list(APPEND KUV_WINDOWS_TEXTS ${out})
  get_filename_component(folder ${target} DIRECTORY)
  if(NOT folder)
    set(folder .)
  endif()
  install(FILES ${out} DESTINATION ${folder})
endforeach()
add_custom_target(windows_texts ALL DEPENDS ${KUV_WINDOWS_TEXTS})

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kuv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME kuv-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
