# quorvel_library(NAME DIRS dir... DEPS lib... [PRIVATE_DEPS lib...] [PUBLIC_HEADERS h...]
#                 [TEST_DEPS lib...] [FAST_SYNC_TESTS])
#
# Makes one layer library from every *.cpp in its folders (tests excepted) and one test
# executable NAME_test from every *_test.cpp beside them, linked with the `testing` support
# library. A folder that has no sources yet gives an interface library, so that layers above
# can already name it.
#
# Invariants:
#  1. Without PUBLIC_HEADERS every header in the folders is public: the folders are include
#     directories of whatever links NAME.
#  2. With PUBLIC_HEADERS the folders are private to NAME and its tests. What links NAME sees
#     only the headers listed, through symbolic links in <build>/include/NAME; a public header
#     that includes a private one fails to compile there, as it should. Sub-folders (another
#     library's folder below this one) are not reachable through that directory either.
#  3. DEPS are passed on with their public headers; PRIVATE_DEPS are linked only, so their
#     headers stop at NAME (a public header of NAME must not include them).
#  4. FAST_SYNC_TESTS runs NAME's tests with their scratch folders (TMPDIR) on a memory file
#     system when there is one (/dev/shm), where fsync costs nothing: only for tests that
#     make thousands of changes to check what they compute, not what reaches the disk (that
#     is the power-loss simulator's part, which needs no real disk).
function(quorvel_library name)
  cmake_parse_arguments(Q "FAST_SYNC_TESTS" "" "DIRS;DEPS;PRIVATE_DEPS;PUBLIC_HEADERS;TEST_DEPS" ${ARGN})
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

  set(public_dirs ${dirs})
  set(private_dirs)
  if(Q_PUBLIC_HEADERS)
    quorvel_public_headers(${name} public_dirs "${dirs}" ${Q_PUBLIC_HEADERS})
    set(private_dirs ${dirs})
  endif()

  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${public_dirs} PRIVATE ${private_dirs})
    target_link_libraries(${name} PUBLIC ${Q_DEPS} PRIVATE ${Q_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${public_dirs})
    target_link_libraries(${name} INTERFACE ${Q_DEPS} ${Q_PRIVATE_DEPS})
  endif()

  if(QUORVEL_TESTS AND tests)
    add_executable(${name}_test ${tests})
    target_include_directories(${name}_test PRIVATE ${private_dirs})
    target_link_libraries(${name}_test PRIVATE ${name} testing ${Q_TEST_DEPS}
      GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name}_test PRIVATE
      QUORVEL_FIXTURE_DIR="${QUORVEL_FIXTURE_DIR}")
    if(Q_FAST_SYNC_TESTS AND IS_DIRECTORY /dev/shm)
      gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT TMPDIR=/dev/shm)
    else()
      gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endfunction()

# Links each public header of library NAME (found in one of DIRS) into <build>/include/NAME
# and sets OUT to that directory. A header listed that is in none of the folders is an error.
function(quorvel_public_headers name out dirs)
  set(include_dir ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${include_dir})
  file(MAKE_DIRECTORY ${include_dir})
  foreach(header ${ARGN})
    set(found)
    foreach(dir ${dirs})
      if(NOT found AND EXISTS ${dir}/${header})
        set(found ${dir}/${header})
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "${name}: public header ${header} is in none of its folders")
    endif()
    file(CREATE_LINK ${found} ${include_dir}/${header} SYMBOLIC)
  endforeach()
  set(${out} ${include_dir} PARENT_SCOPE)
endfunction()
