# Helper functions shared by every folder, so that each library and test is declared the same way.
# Every folder lists its sources by name, and every helper refuses an argument it does not know,
# so that a misspelt keyword fails the configure step instead of passing silently.

include(GoogleTest)

# project_reject_unparsed(<function> <unparsed...>): the configure step stops on a stray argument.
function(project_reject_unparsed function)
    if(ARGN)
        message(FATAL_ERROR "${function}: unknown arguments: ${ARGN}")
    endif()
endfunction()

# project_warnings(<target>): the warnings every target builds with; errors when WARNINGS_AS_ERRORS.
function(project_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
    if(WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# project_unity_build(<target>): its sources compiled a few to a translation unit, since the files
# of a library or test program each parse the same Qt, Boost and GoogleTest headers. A file that
# defines a name another file of its target defines too, or a long compilation that should run
# beside the others, is marked SKIP_UNITY_BUILD_INCLUSION.
function(project_unity_build target)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${UNITY_BUILDS} UNITY_BUILD_BATCH_SIZE 4)
endfunction()

# project_test_unity_build(<target>): the same for tests, whose TEST_F classes derive from fixtures
# in anonymous namespaces. The included files are not headers: that is as sound there as in a file
# alone, where GCC does not warn.
function(project_test_unity_build target)
    project_unity_build(${target})
    if(UNITY_BUILDS)
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()

# The define a shared library builds with and the export macro its header gives, both from the
# target's name: host_core -> HOST_CORE_LIBRARY, HOST_CORE_EXPORT in host_core_export.h.
function(project_export_names target define_var macro_var header_var)
    string(MAKE_C_IDENTIFIER "${target}" id)
    string(TOUPPER "${id}" upper)
    string(TOLOWER "${id}" lower)
    set(${define_var} "${upper}_LIBRARY" PARENT_SCOPE)
    set(${macro_var} "${upper}_EXPORT" PARENT_SCOPE)
    set(${header_var} "${lower}_export.h" PARENT_SCOPE)
endfunction()

# Writes <name>_export.h with <NAME>_EXPORT (and <NAME>_C_EXPORT for C linkage), exporting when
# `define` is set: the library's own define, or that of the shared library it is linked into.
function(project_export_header name define)
    project_export_names(${name} unused macro header)
    set(EXPORT_TARGET ${name})
    set(EXPORT_DEFINE ${define})
    set(EXPORT_MACRO ${macro})
    string(REPLACE "_EXPORT" "_C_EXPORT" EXPORT_C_MACRO ${macro})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/ExportHeader.h.in
                   ${PROJECT_EXPORT_HEADER_DIR}/${header} @ONLY)
endfunction()

# The generated export headers, one folder for all of them.
set(PROJECT_EXPORT_HEADER_DIR ${PROJECT_BINARY_DIR}/exports)

# add_project_library(<name> SHARED|STATIC SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...]
#                     [PART_OF <shared library>] [INCLUDE_ROOT <dir>])
# Its headers are included as "<folder>/<Header>.h": the folder's parent is the include root,
# unless INCLUDE_ROOT names another (a library whose headers sit in subfolders of its own).
# A shared library hides everything by default, builds with <NAME>_LIBRARY and gets the export
# header <name>_export.h with <NAME>_EXPORT (cmake/ExportHeader.h.in). A static library that is
# linked into a shared one (PART_OF) gets an export header of its own too and builds with that
# library's define, so what it marks is exported from there.
function(add_project_library name)
    cmake_parse_arguments(ARG "SHARED;STATIC" "PART_OF;INCLUDE_ROOT"
                          "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    project_reject_unparsed(add_project_library ${ARG_UNPARSED_ARGUMENTS})
    if(ARG_SHARED STREQUAL ARG_STATIC)
        message(FATAL_ERROR "add_project_library(${name}): say SHARED or STATIC")
    endif()
    if(NOT ARG_SOURCES)
        message(FATAL_ERROR "add_project_library(${name}): no SOURCES")
    endif()
    if(ARG_SHARED)
        add_library(${name} SHARED ${ARG_SOURCES})
        set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                                 VISIBILITY_INLINES_HIDDEN ON)
        project_export_names(${name} define macro header)
        project_export_header(${name} ${define})
        target_compile_definitions(${name} PRIVATE ${define})
    else()
        add_library(${name} STATIC ${ARG_SOURCES})
        if(ARG_PART_OF)
            project_export_names(${ARG_PART_OF} define macro header)
            project_export_header(${name} ${define})
            target_compile_definitions(${name} PRIVATE ${define})
        endif()
    endif()
    if(NOT ARG_INCLUDE_ROOT)
        get_filename_component(ARG_INCLUDE_ROOT ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
    endif()
    target_include_directories(${name} PUBLIC ${ARG_INCLUDE_ROOT}
                                              ${PROJECT_EXPORT_HEADER_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    project_warnings(${name})
    project_unity_build(${name})
endfunction()

# add_host_module(<name> SOURCES ... [UNITS ...] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...]
#                 [OUTPUT_DIRECTORY <dir>] [FOR_TESTS])
# A module the host shell loads at run time: a shared library named <name> without a prefix, in
# <build>/modules unless OUTPUT_DIRECTORY says otherwise. Its UNITS (static libraries) are linked
# whole, so what they export need not be referred to from the module's own sources. Every module
# is registered for the typeinfo check; one not FOR_TESTS is also installed with the desktop
# package and built with the shell.
function(add_host_module name)
    cmake_parse_arguments(ARG "FOR_TESTS" "OUTPUT_DIRECTORY"
                          "SOURCES;UNITS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    project_reject_unparsed(add_host_module ${ARG_UNPARSED_ARGUMENTS})
    if(NOT ARG_SOURCES)
        message(FATAL_ERROR "add_host_module(${name}): no SOURCES")
    endif()
    if(NOT ARG_OUTPUT_DIRECTORY)
        set(ARG_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/modules)
    endif()
    add_project_library(${name} SHARED
        SOURCES ${ARG_SOURCES}
        PUBLIC_LIBS ${ARG_PUBLIC_LIBS}
        PRIVATE_LIBS ${ARG_UNITS} ${ARG_PRIVATE_LIBS})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        OUTPUT_NAME ${name}
        LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY})
    if(ARG_UNITS)
        set(whole "")
        foreach(unit IN LISTS ARG_UNITS)
            list(APPEND whole $<TARGET_FILE:${unit}>)
        endforeach()
        target_link_options(${name} PRIVATE
            "LINKER:--whole-archive" ${whole} "LINKER:--no-whole-archive")
    endif()
    set_property(GLOBAL APPEND PROPERTY PROJECT_HOST_MODULES ${name})
    if(NOT ARG_FOR_TESTS)
        set_property(GLOBAL APPEND PROPERTY PROJECT_SHIPPED_HOST_MODULES ${name})
        # Whatever folder declares the shell, it exists once the whole tree is read. A deferred
        # call reads its arguments late: the name goes in now.
        cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
                       CALL project_build_module_with_shell [[${name}]])")
    endif()
endfunction()

# The shell finds modules in <exe dir>/../modules: building it builds the modules it ships with.
function(project_build_module_with_shell module)
    if(TARGET hostapp)
        add_dependencies(hostapp ${module})
    endif()
endfunction()

# project_runs(<target> <program or module>...): what a test or benchmark starts at run time,
# built before it. Under Ninja it is a dependency of the link only, so the target's sources compile
# meanwhile; a target dependency would hold them back until the programs are built.
function(project_runs target)
    if(CMAKE_GENERATOR MATCHES "Ninja")
        foreach(program IN LISTS ARGN)
            set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${program}>)
        endforeach()
    else()
        add_dependencies(${target} ${ARGN})
    endif()
endfunction()

# add_project_executable(<name> SOURCES ... LIBS ...): executables only wire libraries together.
function(add_project_executable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    project_reject_unparsed(add_project_executable ${ARG_UNPARSED_ARGUMENTS})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    project_warnings(${name})
endfunction()

# add_project_test(<name> SOURCES ... [LIBS ...] [GUI] [SHARED_SERVER [SHARDS <n>]]
#                  [TIMEOUT <seconds>] [COST <seconds>] [LABELS ...])
# Every test runs with a fixed locale and a timeout; GUI tests on Qt's offscreen platform. Each
# case is a CTest test of its own (ctest -R picks one), with the timeout applying to each; a
# program whose suites start one server for all their cases (SHARED_SERVER) stays one CTest test,
# so that the server is not started again for every case, or with SHARDS n CTest tests
# <name>.shard<i>of<n>, each running its share of the cases on a server of its own. COST is about
# the seconds each of its tests takes: CTest starts the costly ones first even without the times
# of an earlier run (a fresh build), so that a long one does not start last.
function(add_project_test name)
    cmake_parse_arguments(ARG "GUI;SHARED_SERVER" "TIMEOUT;SHARDS;COST" "SOURCES;LIBS;LABELS"
                          ${ARGN})
    project_reject_unparsed(add_project_test ${ARG_UNPARSED_ARGUMENTS})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    if(NOT ARG_COST)
        set(ARG_COST 0)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_support GTest::gtest)
    project_warnings(${name})
    project_test_unity_build(${name})
    # The same locations the test programs fall back to (tests/support/TestLocations.h).
    set(env "LC_ALL=C.UTF-8" "LANG=C.UTF-8" "HOST_TEST_LOCALE=pt_BR"
            "MODULES_DIR=${CMAKE_BINARY_DIR}/modules"
            "REPORTS_DIR=${PROJECT_SOURCE_DIR}/reports")
    list(APPEND env "APPSERVER_BIN=$<TARGET_FILE:appserver>")
    project_runs(${name} appserver)
    if(ARG_GUI)
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    if(ARG_SHARDS AND NOT ARG_SHARED_SERVER)
        message(FATAL_ERROR "add_project_test(${name}): SHARDS needs SHARED_SERVER")
    endif()
    if(ARG_SHARED_SERVER AND ARG_SHARDS)
        math(EXPR last "${ARG_SHARDS} - 1")
        foreach(index RANGE ${last})
            set(shard ${name}.shard${index}of${ARG_SHARDS})
            add_test(NAME ${shard} COMMAND ${name})
            set_tests_properties(${shard} PROPERTIES TIMEOUT ${ARG_TIMEOUT} COST ${ARG_COST}
                ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}"
                LABELS "${ARG_LABELS}")
        endforeach()
        return()
    elseif(ARG_SHARED_SERVER)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} COST ${ARG_COST}
                                                ENVIRONMENT "${env}" LABELS "${ARG_LABELS}")
        return()
    endif()
    # The discovered cases get their properties from a file of their own, read after the list:
    # gtest_discover_tests would split a list-valued property such as ENVIRONMENT.
    gtest_discover_tests(${name} TEST_PREFIX ${name}. TEST_LIST ${name}_cases DISCOVERY_MODE PRE_TEST
                         DISCOVERY_TIMEOUT 60)
    set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
    file(GENERATE OUTPUT ${properties_file} CONTENT
         "if(${name}_cases)\n  set_tests_properties(\${${name}_cases} PROPERTIES TIMEOUT ${ARG_TIMEOUT}\n    COST ${ARG_COST} ENVIRONMENT \"${env}\" LABELS \"${ARG_LABELS}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_file})
endfunction()

# add_header_check(<name> HEADERS <header> ... [LIBS ...]): compiles each header alone in a
# translation unit of its own, so a header that leans on what its includers bring in breaks the
# build. The headers are named as their includers name them.
function(add_header_check name)
    cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
    project_reject_unparsed(add_header_check ${ARG_UNPARSED_ARGUMENTS})
    set(sources)
    foreach(header IN LISTS ARG_HEADERS)
        string(MAKE_C_IDENTIFIER "${header}" id)
        set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}/${id}.cpp)
        file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
        list(APPEND sources ${source})
    endforeach()
    add_library(${name} OBJECT ${sources})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    project_warnings(${name})
endfunction()
