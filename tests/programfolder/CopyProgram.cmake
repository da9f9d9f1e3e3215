# Puts a fresh copy of the test program, the shipped data and the libraries
# it loads by name into FOLDER:
#   cmake -DPROGRAM=<exe> "-DLIBRARIES=<library>;..." -DDATA=<data/> -DFOLDER=<folder> -P CopyProgram.cmake
foreach(variable PROGRAM LIBRARIES DATA FOLDER)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "CopyProgram.cmake needs -D${variable}=...")
  endif()
endforeach()
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
file(COPY "${PROGRAM}" ${LIBRARIES} DESTINATION "${FOLDER}")
file(GLOB entries "${DATA}/*")
file(COPY ${entries} DESTINATION "${FOLDER}")
