# Writes OUTPUT_DIR/NAME.zip and NAME.zip.sha256 from MANIFEST (lines of
# "place in the zip<TAB>file"), through a fresh folder STAGE/NAME.
# Reproducible: the entries in sorted order, every time stamp that of the
# last commit (SOURCE_DATE_EPOCH, or taken from git in SOURCE_DIR), the zip's
# local times in UTC.
#   cmake -DMANIFEST=... -DSTAGE=... -DNAME=... -DOUTPUT_DIR=... -DSOURCE_DIR=... -P make_package.cmake
foreach(variable MANIFEST STAGE NAME OUTPUT_DIR SOURCE_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_package: ${variable} is not set")
  endif()
endforeach()

if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "make_package: no SOURCE_DATE_EPOCH, and no git commit in ${SOURCE_DIR} to take it from")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
# cmake -E tar sets every time of every entry to SOURCE_DATE_EPOCH; a zip
# holds local times, so the time zone is fixed too.
set(ENV{TZ} UTC)

file(REMOVE_RECURSE ${STAGE})
file(STRINGS ${MANIFEST} lines)
set(entries)
foreach(line IN LISTS lines)
  string(REPLACE "\t" ";" fields "${line}")
  list(GET fields 0 place)
  list(GET fields 1 source)
  get_filename_component(folder ${STAGE}/${NAME}/${place} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${source} ${STAGE}/${NAME}/${place})
  list(APPEND entries ${NAME}/${place})
endforeach()
list(SORT entries)
list(JOIN entries "\n" entry_text)
file(WRITE ${STAGE}/entries.txt "${entry_text}\n")

set(zip ${OUTPUT_DIR}/${NAME}.zip)
file(REMOVE ${zip})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip --files-from=entries.txt
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_package: writing ${zip} failed")
endif()
file(SHA256 ${zip} digest)
file(WRITE ${zip}.sha256 "${digest}  ${NAME}.zip\n")
message(STATUS "${zip}: sha256 ${digest}")
