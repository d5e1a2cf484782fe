# Checks of the tree and of the built libraries that are not test programs.

# Formatting of every tracked C++ file.
find_program(CLANG_FORMAT_PROGRAM clang-format REQUIRED)
add_test(NAME source_format
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                 -DCLANG_FORMAT=${CLANG_FORMAT_PROGRAM} -P ${PROJECT_SOURCE_DIR}/cmake/CheckFormat.cmake)
set_tests_properties(source_format PROPERTIES TIMEOUT 120 LABELS "tree")

# No library or program keeps a hidden copy of a type that a library exports (one typeinfo per
# type).
set(typeinfo_libraries $<TARGET_FILE:host_core> $<TARGET_FILE:host>)
get_property(host_modules GLOBAL PROPERTY PROJECT_HOST_MODULES)
foreach(module IN LISTS host_modules)
    list(APPEND typeinfo_libraries $<TARGET_FILE:${module}>)
endforeach()
list(JOIN typeinfo_libraries "," typeinfo_libraries)
add_test(NAME library_typeinfo
         COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM}
                 "-DLIBRARIES=${typeinfo_libraries}"
                 "-DPROGRAMS=$<TARGET_FILE:hostapp>,$<TARGET_FILE:appserver>,$<TARGET_FILE:test_module>"
                 "-DREQUIRE=libhost.so:EHostError,libhost_core.so:PacketError,libhost_core.so:DataSetError"
                 -P ${PROJECT_SOURCE_DIR}/cmake/CheckTypeinfo.cmake)
set_tests_properties(library_typeinfo PROPERTIES TIMEOUT 60 LABELS "tree")

# The build helpers refuse an argument they do not know.
add_test(NAME cmake_helpers_strict
         COMMAND ${CMAKE_COMMAND} -DPROJECT_SOURCE_DIR=${PROJECT_SOURCE_DIR}
                 -DPROJECT_BINARY_DIR=${PROJECT_BINARY_DIR}/strict_check
                 -P ${PROJECT_SOURCE_DIR}/cmake/tests/StrictHelpers.cmake)
set_tests_properties(cmake_helpers_strict PROPERTIES TIMEOUT 60 LABELS "tree"
                     PASS_REGULAR_EXPRESSION "add_project_library: unknown arguments: SOURCE")

# Every tracked C++ source is listed in a target: sources are listed by name, so a file that no
# list names would be left out of the build (and its tests would never run) without this check.
function(project_collect_sources dir out_var)
    set(found "")
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(sources ${target} SOURCES)
        get_target_property(target_dir ${target} SOURCE_DIR)
        foreach(source IN LISTS sources)
            if(source MATCHES "^\\$<")
                continue()
            endif()
            if(NOT IS_ABSOLUTE ${source})
                set(source ${target_dir}/${source})
            endif()
            list(APPEND found ${source})
        endforeach()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        project_collect_sources(${subdir} sub_found)
        list(APPEND found ${sub_found})
    endforeach()
    set(${out_var} ${found} PARENT_SCOPE)
endfunction()
project_collect_sources(${PROJECT_SOURCE_DIR} project_sources)
list(REMOVE_DUPLICATES project_sources)
string(REPLACE ";" "\n" project_sources_text "${project_sources}")
file(WRITE ${PROJECT_BINARY_DIR}/project_sources.txt "${project_sources_text}\n")
add_test(NAME source_lists
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                 -DLISTED=${PROJECT_BINARY_DIR}/project_sources.txt
                 -P ${PROJECT_SOURCE_DIR}/cmake/CheckSourceLists.cmake)
set_tests_properties(source_lists PROPERTIES TIMEOUT 60 LABELS "tree")

# The product configures without any test tooling: a package build needs neither GoogleTest nor
# Google Benchmark.
add_test(NAME build_without_tests
         COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${PROJECT_BINARY_DIR}/without_tests
                 -G ${CMAKE_GENERATOR} -DBUILD_TESTING=OFF
                 -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
set_tests_properties(build_without_tests PROPERTIES TIMEOUT 120 LABELS "tree")

# The report knows the release screen only through ReleaseScreenLink, never by its headers.
add_test(NAME release_report_knows_no_screen
         COMMAND ${CMAKE_COMMAND} -DDIR=${PROJECT_SOURCE_DIR}/release_report
                 -DFORBIDDEN=release_screen/ -P ${PROJECT_SOURCE_DIR}/cmake/CheckNoInclude.cmake)
set_tests_properties(release_report_knows_no_screen PROPERTIES TIMEOUT 60 LABELS "tree")
