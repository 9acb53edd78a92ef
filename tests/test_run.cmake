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

# No floating-point instruction in the code of a run (tests/target/run/): a
# reading goes from the driver to its text as a bit pattern, so a signalling
# NaN cannot raise an x87 exception that a driver left unmasked.
if(WIN32)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  if(NOT CMAKE_OBJDUMP)
    message(FATAL_ERROR "objdump of the target toolchain not found (CMAKE_OBJDUMP)")
  endif()
  # A host program by its path: a target name here would get the emulator
  # (Wine) put before it. The expression catches a runner that ends with 0
  # without running the check.
  add_test(NAME run_no_float_instructions
    COMMAND ${Python3_EXECUTABLE}
      ${CMAKE_CURRENT_SOURCE_DIR}/target/run/no_float_instructions.py ${CMAKE_OBJDUMP}
      $<TARGET_FILE:zel_core> $<TARGET_FILE:zel_reading> $<TARGET_FILE:zel_test_run_window>
      --expect RunDriverSequence FormatReading RunDriverTest)
  set_tests_properties(run_no_float_instructions PROPERTIES
    PASS_REGULAR_EXPRESSION "no floating-point instruction in [1-9][0-9]* functions")
endif()
