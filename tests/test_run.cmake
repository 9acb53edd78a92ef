# Card search and the test run's sequence against the scripted driver; on the
# target the fake's entry points use the driver's calling convention.
zel_add_test(card_search_test SOURCES card_search_test.cpp fake_driver.cpp LIBS zel_core)
if(TARGET zel_reading)
  zel_add_test(test_run_test SOURCES test_run_test.cpp fake_driver.cpp LIBS zel_core)
endif()

# The run in a real window, against the simulated driver.
if(WIN32 AND TARGET zel_sim_driver AND TARGET zel_reading)
  zel_add_test(test_run_window_test SOURCES test_run_window_test.cpp
               LIBS zel_test_run_window)
  target_compile_definitions(test_run_window_test PRIVATE
    ZEL_SIM_DRIVER_PATH="Z:$<TARGET_FILE:zel_sim_driver>")
  add_dependencies(test_run_window_test zel_sim_driver)
endif()
