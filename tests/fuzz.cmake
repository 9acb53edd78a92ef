# libFuzzer targets over the portable code (fuzz preset only, which sets
# ZEL_FUZZ): the command line, the reading text, and the whole test run
# against a driver that answers whatever the fuzzer chooses. Each target is
# also a CTest test: a fixed number of runs from its seed corpus.
if(ZEL_FUZZ)
  add_custom_target(zel_fuzz)

  # zel_add_fuzz_target(NAME RUNS n SOURCES ... LIBS ...): RUNS inputs under
  # CTest, chosen for a few seconds each.
  function(zel_add_fuzz_target name)
    cmake_parse_arguments(ARG "" "RUNS" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} zel_tool_flags)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(zel_fuzz ${name})
    # New inputs go to a fresh folder in the build, never into the seeds.
    set(found ${CMAKE_CURRENT_BINARY_DIR}/fuzz-found/${name})
    add_test(NAME ${name}
      COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && shift && exec \"$@\""
              sh ${found} $<TARGET_FILE:${name}> -runs=${ARG_RUNS} -seed=1
              -max_len=4096 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}-
              ${found} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300)
  endfunction()

  # Run once every fragment is read: the reference comes from another one.
  function(zel_add_fuzz_targets)
    if(TARGET zel_shell_command_line)
      zel_add_fuzz_target(fuzz_command_line RUNS 3000 SOURCES fuzz/fuzz_command_line.cpp
        LIBS zel_shell_command_line zel_core)
    endif()
    if(TARGET zel_reading AND TARGET zel_reading_reference)
      zel_add_fuzz_target(fuzz_reading RUNS 20000 SOURCES fuzz/fuzz_reading.cpp
        LIBS zel_reading_check)
      zel_add_fuzz_target(fuzz_test_run RUNS 50000
        SOURCES fuzz/fuzz_test_run.cpp fuzz/fuzz_driver.cpp
        LIBS zel_core zel_reading zel_reading_reference)
    endif()
  endfunction()
  cmake_language(DEFER CALL zel_add_fuzz_targets)
endif()
