# Project code is held to a warning-free build.
function(sirol_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# One static library per source folder; its sources are every .cpp and .h in
# it, less the subfolders that are libraries of their own. Dependencies are
# declared by use: PUBLIC where the library's headers expose the other one,
# PRIVATE where only its sources use it.
function(sirol_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE;DEPS" ${ARGN})
  if(ARG_DEPS OR ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sirol_library(${name}): list dependencies under PUBLIC or PRIVATE")
  endif()
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB_RECURSE _nested ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(_lists IN LISTS _nested)
    get_filename_component(_dir ${_lists} DIRECTORY)
    list(FILTER _src EXCLUDE REGEX "^${_dir}/")
  endforeach()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  sirol_warnings(${name})
endfunction()

# One GoogleTest executable per test folder, every .cpp in it; each test case
# becomes a ctest entry, run on Qt's offscreen platform.
function(sirol_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} sirol_testsupport)
  sirol_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    # One value per property: discovery splits a list of values.
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ENVIRONMENT_MODIFICATION "SIROL_TEST_TMP=set:${CMAKE_BINARY_DIR}/test-tmp"
               TIMEOUT 300)
endfunction()
