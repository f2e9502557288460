# Runs a fuzz target once over every input file of the given folders (seed
# corpus and saved findings) and fails when any input breaks a property.
# cmake -DFUZZER=<target> -DINPUTS=<dir;dir...> -P replay.cmake
set(files)
foreach(dir ${INPUTS})
    if(IS_DIRECTORY ${dir})
        file(GLOB found LIST_DIRECTORIES false ${dir}/*)
        list(FILTER found EXCLUDE REGEX "/(\\.[^/]*|README[^/]*)$")
        list(APPEND files ${found})
    endif()
endforeach()
if(NOT files)
    # Without inputs libFuzzer would start fuzzing and never end.
    message(FATAL_ERROR "no inputs to replay in ${INPUTS}")
endif()
list(LENGTH files count)
execute_process(COMMAND ${FUZZER} ${files} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${FUZZER} failed on one of its ${count} inputs (exit ${result})")
endif()
message(STATUS "${count} inputs replayed")
