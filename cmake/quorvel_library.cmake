# quorvel_library(NAME DIRS dir... DEPS lib... [PRIVATE_DEPS lib...] [PUBLIC_HEADERS h...]
#                 [TEST_DEPS lib...])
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
#  4. NAME_test's tests run as quorvel_discover_tests registers them (below).
function(quorvel_library name)
  cmake_parse_arguments(Q "" "" "DIRS;DEPS;PRIVATE_DEPS;PUBLIC_HEADERS;TEST_DEPS" ${ARGN})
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
    quorvel_discover_tests(${name}_test)
  endif()
endfunction()

# The scratch folders of the tests (TMPDIR, which test::TempDir and Python's tempfile take)
# on a memory file system when there is one (/dev/shm), where an fsync costs nothing: every
# change the engine acknowledges is synced, and the tests make tens of thousands of changes
# to check what they compute. What reaches the disk in what order is the power-loss
# recorder's part (power_loss.h), which needs no real disk. Benchmarks keep the real disk.
if(IS_DIRECTORY /dev/shm)
  set(QUORVEL_TEST_ENVIRONMENT TMPDIR=/dev/shm)
else()
  set(QUORVEL_TEST_ENVIRONMENT)
endif()

# Registers the GoogleTest cases of `target` as tests, scratch folders as above.
function(quorvel_discover_tests target)
  if(QUORVEL_TEST_ENVIRONMENT)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "${QUORVEL_TEST_ENVIRONMENT}")
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# The same for tests added by add_test in the calling folder.
function(quorvel_test_scratch)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(QUORVEL_TEST_ENVIRONMENT AND tests)
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT "${QUORVEL_TEST_ENVIRONMENT}")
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
