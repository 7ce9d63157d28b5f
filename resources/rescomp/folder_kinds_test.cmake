# The resource compiler tells a source's kind by the folder the source sits
# in: a help page and a dialog of a checkout that lies under folders named
# "dialogs" and "help" are read as what their own folders say.
# Run as: cmake -DRESCOMP=<rescomp> -DWORK=<scratch folder> -P folder_kinds_test.cmake
file(REMOVE_RECURSE "${WORK}")
set(root "${WORK}/dialogs/help/resources")
file(MAKE_DIRECTORY "${root}/help" "${root}/dialogs")
file(WRITE "${root}/help/00-index.txt" "topic 7 An index\nA page.\n")
file(WRITE "${root}/dialogs/5-small.txt" "dialog 5\ncaption \"x\"\nsize 10 10\n")
execute_process(COMMAND "${RESCOMP}" "${WORK}/out.cpp" "${root}/help/00-index.txt" "${root}/dialogs/5-small.txt"
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "rescomp failed: ${errors}")
endif()
file(READ "${WORK}/out.cpp" generated)
foreach(table kHelpTable kDialogTable)
  string(REGEX MATCH "${table}Count = ([0-9]+)" found "${generated}")
  if(NOT CMAKE_MATCH_1 EQUAL 1)
    message(FATAL_ERROR "${table} holds ${CMAKE_MATCH_1} entries, not 1")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
