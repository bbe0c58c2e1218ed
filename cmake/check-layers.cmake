# Refuses an include that climbs between the parts of the source: each folder
# of src/ may include its own headers and those of the parts below it, never
# a part above it, nor a program's. The table is the layering, lowest first;
# a new folder is given its place here before it builds.
#
#   cmake -DSOURCE_DIR=DIR [-DSTAMP=FILE] -P cmake/check-layers.cmake
#
# The build runs it whenever a source changes (the target "layers"); a test
# runs it on a folder that climbs and expects the refusal.
cmake_minimum_required(VERSION 3.25)

set(trelvo_layers
  "core:"
  "platform:"
  "cli:core platform"
  "time_line:"
  "check:cli time_line core platform"
  "records:cli time_line core platform"
  "batch:check cli time_line core platform"
  "programs:batch check records cli time_line core platform")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check-layers: SOURCE_DIR is the folder whose subfolders are the parts")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
set(known "")
foreach(entry ${trelvo_layers})
  string(REPLACE ":" ";" fields "${entry}")
  list(GET fields 0 part)
  list(APPEND known ${part})
endforeach()

file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(faults "")
foreach(folder ${folders})
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${folder})
    continue()
  endif()
  if(NOT folder IN_LIST known)
    string(APPEND faults "\n  src/${folder}: a folder with no place among the layers (cmake/check-layers.cmake)")
    continue()
  endif()
  set(allowed ${folder})
  foreach(entry ${trelvo_layers})
    if(entry MATCHES "^${folder}:(.*)$")
      string(REPLACE " " ";" below "${CMAKE_MATCH_1}")
      list(APPEND allowed ${below})
    endif()
  endforeach()
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.hpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      if(line MATCHES "\"([^\"/]+)/")
        if(NOT CMAKE_MATCH_1 IN_LIST allowed)
          file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
          string(STRIP "${line}" line)
          string(REPLACE ";" ", " parts "${allowed}")
          string(APPEND faults "\n  src/${shown}: ${line}: ${folder} may include ${parts} only")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "an include climbs between the layers:${faults}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
