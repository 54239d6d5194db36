# quorvel_library(NAME DIRS dir... DEPS lib... [TEST_DEPS lib...])
#
# Makes one layer library from every *.cpp in its folders (tests excepted) and one test
# executable NAME_test from every *_test.cpp beside them, linked with the `testing` support
# library. A folder that has no sources yet gives an interface library, so that layers above
# can already name it.
function(quorvel_library name)
  cmake_parse_arguments(Q "" "" "DIRS;DEPS;TEST_DEPS" ${ARGN})
  set(sources)
  set(dirs)
  foreach(dir ${Q_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
    list(APPEND dirs ${CMAKE_SOURCE_DIR}/${dir})
  endforeach()
  set(tests ${sources})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")

  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${dirs})
    target_link_libraries(${name} PUBLIC ${Q_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${dirs})
    target_link_libraries(${name} INTERFACE ${Q_DEPS})
  endif()

  if(QUORVEL_TESTS AND tests)
    add_executable(${name}_test ${tests})
    target_link_libraries(${name}_test PRIVATE ${name} testing ${Q_TEST_DEPS}
      GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name}_test PRIVATE
      QUORVEL_FIXTURE_DIR="${QUORVEL_FIXTURE_DIR}")
    gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
