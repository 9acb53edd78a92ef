# zelcheck (tools/zelcheck.cmake): its portable pieces in both builds, and
# the program itself against the simulated driver and its variants (target).
# The zel_check library and the zelcheck program are defined in tools/,
# after this file; CMake resolves both names when it generates.
zel_add_test(zelcheck_options_test SOURCES zelcheck_options_test.cpp
             LIBS zel_check zel_shell_command_line zel_core)
zel_add_test(zelcheck_diff_test SOURCES zelcheck_diff_test.cpp LIBS zel_check)
zel_add_test(zelcheck_json_test SOURCES zelcheck_json_test.cpp LIBS zel_check)
zel_add_test(zelcheck_near_miss_test SOURCES zelcheck_near_miss_test.cpp LIBS zel_check)
zel_add_test(zelcheck_report_test SOURCES zelcheck_report_test.cpp LIBS zel_check)
# Newer tests live in unit/zelcheck/ (registered from here until the test
# layout's own list of folders lands).
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/unit/zelcheck)
if(TARGET zel_reading)
  zel_add_test(zelcheck_search_map_test SOURCES zelcheck_search_map_test.cpp fake_driver.cpp
               LIBS zel_check zel_core)
endif()

# The program under Wine against the sim and its variants (Python, one
# table of cases; see the script's head).
find_program(ZEL_PYTHON3 python3)
get_property(zelcheck_variants GLOBAL PROPERTY ZEL_SIM_VARIANTS_DIR)
if(WIN32 AND TARGET zel_core AND TARGET zel_reading AND TARGET zel_shell_command_line
   AND TARGET zel_sim_driver AND ZEL_PYTHON3 AND zelcheck_variants)
  add_test(NAME zelcheck_exe_test
           COMMAND ${ZEL_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/zelcheck_exe_test.py
                   --program $<TARGET_FILE:zelcheck> --sim $<TARGET_FILE:zel_sim_driver>
                   --variants ${zelcheck_variants}
                   --wine-env ${CMAKE_SOURCE_DIR}/cmake/wine-env.sh
                   --version ${PROJECT_VERSION})
  set_tests_properties(zelcheck_exe_test PROPERTIES TIMEOUT 300
                       ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
endif()

# The same lines as zeltest.exe draws, through the e2e harness (relay trace
# of TextOutA); only where the harness and its helpers are built.
if(WIN32 AND ZEL_PYTHON3 AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/zelharness.py
   AND TARGET zeltest AND TARGET zellaunch AND TARGET zelprobe AND TARGET zelhook
   AND TARGET zel_core AND TARGET zel_reading AND TARGET zel_shell_command_line)
  add_test(NAME zelcheck_same_lines_test
           COMMAND ${ZEL_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/zelcheck_same_lines_test.py
                   --build ${CMAKE_BINARY_DIR} --program $<TARGET_FILE:zelcheck>)
  set_tests_properties(zelcheck_same_lines_test PROPERTIES TIMEOUT 300
                       ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
endif()

# The guard's call records, with the 32-bit words the driver receives.
if(WIN32)
  zel_add_test(zelcheck_call_record_test SOURCES target/zelcheck/call_record_test.cpp LIBS zel_check)
endif()
