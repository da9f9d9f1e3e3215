# Makes the Windows packages of a built tree and unpacks the zip beside them:
#   cmake -DBUILD=<build-win> [-DOUT=<folder>] -P cmake/PackageWindows.cmake
# OUT (default <build>/packages) receives Tarvel-<version>-win64.zip,
# Tarvel-<version>-win64-setup.exe and unpacked/Tarvel-<version>-win64/, the
# zip as a user unpacks it. scripts/package-windows.sh and the package test's
# set-up (tests/windows) call it.
if(NOT BUILD)
  message(FATAL_ERROR "PackageWindows.cmake needs BUILD (the Windows build folder)")
endif()
get_filename_component(BUILD "${BUILD}" ABSOLUTE)
if(NOT OUT)
  set(OUT ${BUILD}/packages)
endif()
if(NOT EXISTS ${BUILD}/CPackConfig.cmake)
  message(FATAL_ERROR "${BUILD} has no CPackConfig.cmake: configure it with the Windows toolchain first")
endif()
find_program(MAKENSIS makensis)
if(NOT MAKENSIS)
  message(FATAL_ERROR "makensis not found: install Debian's nsis (scripts/install-deps.sh windows)")
endif()
# CPack sits beside the cmake running this script.
get_filename_component(bin_dir "${CMAKE_COMMAND}" DIRECTORY)
find_program(CPACK cpack HINTS ${bin_dir} NO_DEFAULT_PATH)
if(NOT CPACK)
  find_program(CPACK cpack REQUIRED)
endif()

# Packages made afresh: a stale one cannot pass for a new one.
include(${BUILD}/CPackConfig.cmake)
set(zip ${OUT}/${CPACK_PACKAGE_FILE_NAME}.zip)
set(setup ${OUT}/${CPACK_PACKAGE_FILE_NAME}-setup.exe)
file(REMOVE ${zip} ${setup})
file(REMOVE_RECURSE ${OUT}/unpacked ${OUT}/_CPack_Packages)
execute_process(COMMAND ${CPACK} --config ${BUILD}/CPackConfig.cmake -B ${OUT}
  WORKING_DIRECTORY ${BUILD} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT EXISTS ${zip} OR NOT EXISTS ${setup})
  message(FATAL_ERROR "cpack failed (${status}):\n${output}")
endif()
file(REMOVE_RECURSE ${OUT}/_CPack_Packages)
file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${OUT}/unpacked)

foreach(package ${zip} ${setup})
  file(SIZE ${package} bytes)
  math(EXPR kib "(${bytes} + 1023) / 1024")
  message(STATUS "${package}: ${bytes} bytes (${kib} KiB)")
endforeach()
