# zelcheck (tools/zelcheck.cmake): its portable pieces in both builds, and
# the program itself against the simulated driver and its variants (target).
# The zel_check library and the zelcheck program are defined in tools/,
# after this file; CMake resolves both names when it generates.
zel_add_test(zelcheck_options_test SOURCES zelcheck_options_test.cpp LIBS zel_check)
zel_add_test(zelcheck_diff_test SOURCES zelcheck_diff_test.cpp LIBS zel_check)
zel_add_test(zelcheck_json_test SOURCES zelcheck_json_test.cpp LIBS zel_check)
zel_add_test(zelcheck_near_miss_test SOURCES zelcheck_near_miss_test.cpp LIBS zel_check)
zel_add_test(zelcheck_report_test SOURCES zelcheck_report_test.cpp LIBS zel_check)
if(TARGET zel_reading)
  zel_add_test(zelcheck_search_map_test SOURCES zelcheck_search_map_test.cpp fake_driver.cpp
               LIBS zel_check zel_core)
endif()
