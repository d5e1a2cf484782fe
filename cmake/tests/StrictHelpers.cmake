cmake_minimum_required(VERSION 3.25)
# A misspelt keyword (SOURCE for SOURCES) must stop the configure step; run as a CTest test that
# expects the helper's message.
include(${CMAKE_CURRENT_LIST_DIR}/../ProjectHelpers.cmake)
add_project_library(misspelt STATIC SOURCE Misspelt.cpp)
message(FATAL_ERROR "add_project_library accepted a misspelt keyword")
