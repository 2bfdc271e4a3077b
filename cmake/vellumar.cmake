# One library per folder: every .cpp except *_test.cpp, *_fuzz.cpp and main.cpp. A facility's
# *_win32.cpp is chosen for Windows where its *_posix.cpp is chosen elsewhere; tests follow the
# same rule (*_win32_test.cpp, *_posix_test.cpp).
# Tests beside the sources (*_test.cpp) form one test program per folder.
if(WIN32)
  set(VELLUMAR_PLATFORM "_win32")
  set(VELLUMAR_OTHER_PLATFORM "_posix")
else()
  set(VELLUMAR_PLATFORM "_posix")
  set(VELLUMAR_OTHER_PLATFORM "_win32")
endif()

# One test program: under Windows it runs whole in one Wine process (a start costs far more
# there than a test), elsewhere each test is its own CTest test.
# Under Windows the tests named in cmake/win32/linux-only-tests.txt ("<program> <Suite.Test>",
# each with its reason) are left out: they drive POSIX programs or POSIX expectations.
function(vellumar_add_gtest target)
  if(WIN32)
    file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/win32/linux-only-tests.txt lines REGEX "^${target} ")
    set(left_out "")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^${target} +([^ #]+).*" "\\1" name "${line}")
      list(APPEND left_out ${name})
    endforeach()
    if(left_out)
      list(JOIN left_out ":" filter)
      add_test(NAME ${target} COMMAND ${target} --gtest_filter=-${filter})
    else()
      add_test(NAME ${target} COMMAND ${target})
    endif()
    set_tests_properties(${target} PROPERTIES TIMEOUT 1200)
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120)
  endif()
endfunction()
# A Windows program that reads calendars finds the zone database beside itself.
function(vellumar_zone_database target)
  if(WIN32)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${VELLUMAR_WIN32_ZONEINFO}
              $<TARGET_FILE_DIR:${target}>/zoneinfo)
  endif()
endfunction()

function(vellumar_library name)
  # POSIX_TESTS: test files that drive POSIX facilities themselves (signals, fork, raw
  # sockets, the Secret Service); the Windows build leaves them out.
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;POSIX_TESTS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "(_test|_fuzz|/main|${VELLUMAR_OTHER_PLATFORM})\\.cpp$")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  if(VELLUMAR_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    list(FILTER tests EXCLUDE REGEX "${VELLUMAR_OTHER_PLATFORM}_test\\.cpp$")
    if(WIN32)
      foreach(posix_only IN LISTS ARG_POSIX_TESTS)
        list(REMOVE_ITEM tests ${CMAKE_CURRENT_SOURCE_DIR}/${posix_only})
      endforeach()
    endif()
    if(tests)
      add_executable(${name}_tests ${tests})
      target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS}
                            vellumar_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
      target_compile_definitions(${name}_tests PRIVATE
        VELLUMAR_TESTDATA="${VELLUMAR_HOST_DRIVE}${CMAKE_CURRENT_SOURCE_DIR}/testdata"
        VELLUMAR_FAKE_AGENT="${VELLUMAR_HOST_DRIVE}$<TARGET_FILE:vellumar_fake_agent>")
      add_dependencies(${name}_tests vellumar_fake_agent)
      if(TARGET vellumar_stop_write)
        add_dependencies(${name}_tests vellumar_stop_write)
        target_compile_definitions(${name}_tests PRIVATE
          VELLUMAR_STOP_WRITE_LIB="$<TARGET_FILE:vellumar_stop_write>")
      endif()
      vellumar_zone_database(${name}_tests)
      vellumar_add_gtest(${name}_tests)
    endif()
  endif()
endfunction()

# A libFuzzer program from <name>_fuzz.cpp beside the library it exercises.
function(vellumar_fuzz_target name)
  if(VELLUMAR_FUZZ)
    add_executable(${name}_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/${name}_fuzz.cpp)
    target_link_libraries(${name}_fuzz PRIVATE ${ARGN})
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  endif()
endfunction()
