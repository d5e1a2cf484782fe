# Fails when a source under DIR includes a header under FORBIDDEN ("folder/"): a unit that must
# not reach into another one's headers.
file(GLOB sources ${DIR}/*.cpp ${DIR}/*.h)
set(found "")
foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "^#include \"${FORBIDDEN}")
    if(lines)
        list(APPEND found "${source}: ${lines}")
    endif()
endforeach()
if(found)
    string(REPLACE ";" "\n" found "${found}")
    message(FATAL_ERROR "includes of ${FORBIDDEN} headers:\n${found}")
endif()
