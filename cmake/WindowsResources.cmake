# Windows resources for a program or library of ours: version information
# from the project's version (project(Tarvel VERSION ...)), and for the
# program its icon, its manifest and wx's own resources (cursors, bitmaps).
#   tarvel_windows_resources(<target> DESCRIPTION <text> [PRODUCT <name>]
#                            [ICON <file.ico>] [MANIFEST <file.manifest.in>] [WX])
# Nothing happens outside Windows. The resource script is compiled by
# windres (CMAKE_RC_COMPILER, set by the toolchain file).
set(TARVEL_COMPANY "DOVU" CACHE STRING "Company named in the Windows version information and the installer")

# The project's version as Windows writes it, four numbers (missing ones 0):
# "0.1" -> TARVEL_VERSION_PARTS 0;1;0;0 and TARVEL_FILE_VERSION "0.1.0.0".
set(TARVEL_VERSION_PARTS)
foreach(part MAJOR MINOR PATCH TWEAK)
  set(value "${PROJECT_VERSION_${part}}")
  if(value STREQUAL "")
    set(value 0)
  endif()
  list(APPEND TARVEL_VERSION_PARTS ${value})
endforeach()
string(REPLACE ";" "." TARVEL_FILE_VERSION "${TARVEL_VERSION_PARTS}")

function(tarvel_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(R "WX" "DESCRIPTION;PRODUCT;ICON;MANIFEST" "" ${ARGN})
  if(NOT R_DESCRIPTION)
    message(FATAL_ERROR "tarvel_windows_resources(${target}) needs a DESCRIPTION")
  endif()
  if(NOT R_PRODUCT)
    set(R_PRODUCT ${PROJECT_NAME})
  endif()

  string(REPLACE ";" "," TARVEL_RC_VERSION_COMMAS "${TARVEL_VERSION_PARTS}")
  set(TARVEL_RC_VERSION_DOTS "${TARVEL_FILE_VERSION}")

  get_target_property(type ${target} TYPE)
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  set(TARVEL_RC_INTERNAL_NAME ${output_name})
  if(type STREQUAL "EXECUTABLE")
    set(TARVEL_RC_FILE_TYPE VFT_APP)
    set(TARVEL_RC_FILE_NAME ${output_name}.exe)
  else()
    set(TARVEL_RC_FILE_TYPE VFT_DLL)
    set(TARVEL_RC_FILE_NAME ${output_name}.dll)
  endif()
  set(TARVEL_RC_COMPANY "${TARVEL_COMPANY}")
  set(TARVEL_RC_DESCRIPTION "${R_DESCRIPTION}")
  set(TARVEL_RC_PRODUCT "${R_PRODUCT}")

  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(TARVEL_RC_EXTRA "")
  if(R_WX)
    # wx's cursors and bitmaps; its manifest gives way to ours.
    string(APPEND TARVEL_RC_EXTRA "#define wxUSE_NO_MANIFEST 1\n#include \"wx/msw/wx.rc\"\n")
  endif()
  if(R_ICON)
    # Named so that it sorts before wx's icons ("wxICON_..."): Explorer shows
    # the first icon of the file.
    get_filename_component(icon "${R_ICON}" ABSOLUTE)
    string(APPEND TARVEL_RC_EXTRA "TARVEL ICON \"${icon}\"\n")
    set_property(SOURCE ${out}.rc APPEND PROPERTY OBJECT_DEPENDS ${icon})
  endif()
  if(R_MANIFEST)
    get_filename_component(manifest_in "${R_MANIFEST}" ABSOLUTE)
    configure_file(${manifest_in} ${out}.manifest @ONLY)
    string(APPEND TARVEL_RC_EXTRA "CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${out}.manifest\"\n")
    set_property(SOURCE ${out}.rc APPEND PROPERTY OBJECT_DEPENDS ${out}.manifest)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/Resources.rc.in ${out}.rc @ONLY)
  target_sources(${target} PRIVATE ${out}.rc)
endfunction()
