# corvel_add_test(<name> SOURCES <files>... LIBRARIES <targets>...
#                 [ENVIRONMENT <VAR=value>...] [SERIAL_TESTS <gtest filter>]
#                 [THREAD_TESTS <gtest filter> [THREAD_SOURCES <files>...]])
# A GoogleTest program whose cases CTest discovers. Cases matching SERIAL_TESTS (a gtest
# filter such as "Suite.*:Other.*") run alone: they measure time, and a busy machine would
# make them fail. Cases matching THREAD_TESTS start threads and carry the label "threads";
# the program joins the target thread-tests. In the ThreadSanitizer build
# (CORVEL_SANITIZE_THREAD) only those cases are discovered, and a program that names
# THREAD_SOURCES is built from those files alone, which hold every such case.
function(corvel_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SERIAL_TESTS;THREAD_TESTS" "SOURCES;LIBRARIES;ENVIRONMENT;THREAD_SOURCES")
  set(sources ${ARG_SOURCES})
  if(CORVEL_SANITIZE_THREAD AND ARG_THREAD_SOURCES)
    set(sources ${ARG_THREAD_SOURCES})
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  set(environment)
  if(ARG_ENVIRONMENT)
    set(environment ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  if(ARG_THREAD_TESTS)
    set_property(GLOBAL APPEND PROPERTY CORVEL_THREAD_TEST_TARGETS ${name})
  endif()

  # Each call discovers one part of the cases: (gtest filter, run alone, labelled threads).
  set(parts)
  if(CORVEL_SANITIZE_THREAD)
    if(ARG_THREAD_TESTS)
      list(APPEND parts "${ARG_THREAD_TESTS}|FALSE|threads")
    endif()
  else()
    set(serial_out "")
    if(ARG_SERIAL_TESTS)
      set(serial_out "-${ARG_SERIAL_TESTS}")
      list(APPEND parts "${ARG_SERIAL_TESTS}|TRUE|")
    endif()
    if(ARG_THREAD_TESTS)
      # Cases that are both run alone stay with the serial part.
      if(ARG_SERIAL_TESTS)
        list(APPEND parts "-${ARG_SERIAL_TESTS}:${ARG_THREAD_TESTS}|FALSE|")
        list(APPEND parts "${ARG_THREAD_TESTS}-${ARG_SERIAL_TESTS}|FALSE|threads")
      else()
        list(APPEND parts "-${ARG_THREAD_TESTS}|FALSE|")
        list(APPEND parts "${ARG_THREAD_TESTS}|FALSE|threads")
      endif()
    else()
      list(APPEND parts "${serial_out}|FALSE|")
    endif()
  endif()

  foreach(part IN LISTS parts)
    string(REPLACE "|" ";" fields "${part}")
    list(GET fields 0 filter)
    list(GET fields 1 serial)
    list(GET fields 2 label)
    set(filter_arguments)
    if(filter)
      set(filter_arguments TEST_FILTER "${filter}")
    endif()
    set(label_properties)
    if(label)
      set(label_properties LABELS ${label})
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${filter_arguments}
                         PROPERTIES ${environment} RUN_SERIAL ${serial} ${label_properties})
  endforeach()
endfunction()
