# cmake -DSOURCE=DIR -DOUT=FILE -P BuildId.cmake: writes FILE with the commit
# the checkout is at, and touches it only when that changed.
# Reading the state must not take git's index lock from whoever works in the checkout.
set(ENV{GIT_OPTIONAL_LOCKS} 0)
execute_process(COMMAND git describe --always --dirty --abbrev=12
    WORKING_DIRECTORY ${SOURCE} OUTPUT_VARIABLE id OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR id STREQUAL "")
    set(id "unknown")
endif()
set(text "// Written by cmake/BuildId.cmake at each build.\nnamespace th {\nconst char* BuildId() { return \"${id}\"; }\n}  // namespace th\n")
set(old "")
if(EXISTS ${OUT})
    file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
    file(WRITE ${OUT} "${text}")
endif()
