# Helper functions shared by every folder, so that each library and test is declared the same way.

# project_warnings(<target>): the warnings every target builds with; errors when WARNINGS_AS_ERRORS.
function(project_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
    if(WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# add_project_library(<name> [SHARED|STATIC] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...]
#                     [EXPORT_DEFINE <macro>])
# A shared library defines EXPORT_DEFINE while it builds, for its export header.
function(add_project_library name)
    cmake_parse_arguments(ARG "SHARED;STATIC" "EXPORT_DEFINE" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    if(ARG_SHARED)
        add_library(${name} SHARED ${ARG_SOURCES})
    else()
        add_library(${name} STATIC ${ARG_SOURCES})
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    if(ARG_EXPORT_DEFINE)
        target_compile_definitions(${name} PRIVATE ${ARG_EXPORT_DEFINE})
    endif()
    project_warnings(${name})
endfunction()

# add_project_executable(<name> SOURCES ... LIBS ...): executables only wire libraries together.
function(add_project_executable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    project_warnings(${name})
endfunction()

# add_project_test(<name> SOURCES ... [LIBS ...] [GUI] [TIMEOUT <seconds>] [LABELS ...])
# Every test runs with a fixed locale and a timeout; GUI tests on Qt's offscreen platform.
function(add_project_test name)
    cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_support GTest::gtest)
    project_warnings(${name})
    add_test(NAME ${name} COMMAND ${name})
    set(env "LC_ALL=C.UTF-8" "LANG=C.UTF-8" "HOST_TEST_LOCALE=pt_BR"
            "MODULES_DIR=${CMAKE_BINARY_DIR}/modules"
            "REPORTS_DIR=${PROJECT_SOURCE_DIR}/reports")
    if(TARGET appserver)
        list(APPEND env "APPSERVER_BIN=$<TARGET_FILE:appserver>")
        add_dependencies(${name} appserver)
    endif()
    if(ARG_GUI)
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${env}"
                                            LABELS "${ARG_LABELS}")
endfunction()
