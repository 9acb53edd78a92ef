zel_add_test(driver_table_test SOURCES driver_table_test.cpp LIBS zel_driver_table)

# The driver's own tests in the new layout (unit: both builds; target: Wine).
add_subdirectory(unit/driver)
add_subdirectory(target/driver)
