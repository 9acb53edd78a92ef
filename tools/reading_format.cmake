# The reading text. verify_readings: FormatReading against the exact
# reference over every bit pattern (or a range), in any FPU rounding mode.
find_package(Threads REQUIRED)
add_executable(verify_readings verify_readings.cpp)
target_link_libraries(verify_readings PRIVATE zel_reading zel_reading_reference
  zel_tool_flags Threads::Threads)
