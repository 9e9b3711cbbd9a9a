# ts_subsystem(NAME [DIR dir] [EXCLUDE regex] DEPS libs... [EXTRA_SOURCES files...])
# Builds src/DIR/**.cpp (DIR defaults to NAME) into the static library ts_NAME. A folder that has no sources yet
# becomes an interface library, so the tree builds while layers are being filled in.
function(ts_subsystem name)
  cmake_parse_arguments(TS "" "DIR;EXCLUDE" "DEPS;EXTRA_SOURCES" ${ARGN})
  if(NOT TS_DIR)
    set(TS_DIR ${name})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${TS_DIR}/*.cpp)
  if(TS_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${TS_EXCLUDE}")
  endif()
  list(APPEND sources ${TS_EXTRA_SOURCES})
  if(sources)
    add_library(ts_${name} STATIC ${sources})
    target_include_directories(ts_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(ts_${name} PUBLIC ${TS_DEPS})
  else()
    add_library(ts_${name} INTERFACE)
    target_include_directories(ts_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(ts_${name} INTERFACE ${TS_DEPS})
  endif()
endfunction()

# ts_test_suite(NAME [SERIAL gtest-filter] DEPS libs...): tests/NAME/*.cpp into the test binary
# test_NAME. Tests matching SERIAL run alone, with nothing else beside them (real windows, whose
# timing suffers when the machine is busy with other tests).
function(ts_test_suite name)
  cmake_parse_arguments(TS "" "SERIAL" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${TS_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(test_${name} PRIVATE
    TS_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TS_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(TS_SERIAL)
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${TS_SERIAL}"
                         PROPERTIES TIMEOUT 300)
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${TS_SERIAL}"
                         PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
  else()
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()
