# Run by CPack before it archives the staged files: with SOURCE_DATE_EPOCH
# set, every staged file and folder takes that time, so that an archive whose
# entries carry their files' times is the same from one build to the next.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not set the staged files' times to SOURCE_DATE_EPOCH")
  endif()
endif()
