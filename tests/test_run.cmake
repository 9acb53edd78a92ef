# Card search and the test run's sequence against the scripted driver; on the
# target the fake's entry points use the driver's calling convention.
zel_add_test(card_search_test SOURCES card_search_test.cpp fake_driver.cpp LIBS zel_core)
if(TARGET zel_reading)
  zel_add_test(test_run_test SOURCES test_run_test.cpp fake_driver.cpp LIBS zel_core)
endif()
