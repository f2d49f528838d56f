# corvel_add_test(<name> SOURCES <files>... LIBRARIES <targets>...
#                 [ENVIRONMENT <VAR=value>...] [SERIAL_TESTS <gtest filter>])
# A GoogleTest program whose cases CTest discovers. Cases matching SERIAL_TESTS (a gtest
# filter such as "Suite.*:Other.*") run alone: they measure time, and a busy machine would
# make them fail.
function(corvel_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SERIAL_TESTS" "SOURCES;LIBRARIES;ENVIRONMENT")
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  set(environment)
  if(ARG_ENVIRONMENT)
    set(environment ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  if(ARG_SERIAL_TESTS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${ARG_SERIAL_TESTS}"
                         PROPERTIES ${environment} RUN_SERIAL FALSE)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_SERIAL_TESTS}"
                         PROPERTIES ${environment} RUN_SERIAL TRUE)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${environment} RUN_SERIAL FALSE)
  endif()
endfunction()
