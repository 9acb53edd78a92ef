# The reading text: FormatReading against its cases and an exact reference.
add_library(zel_reading_reference STATIC reading_reference.cpp)
target_link_libraries(zel_reading_reference PUBLIC zel_tool_flags)
target_include_directories(zel_reading_reference PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

# Formatting into a marked buffer and checking it: for the unit tests, the
# fuzz target and tools/verify_readings.
add_library(zel_reading_check STATIC fixtures/reading_check.cpp)
target_link_libraries(zel_reading_check PUBLIC zel_reading zel_reading_reference)
target_include_directories(zel_reading_check PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/fixtures)

zel_add_test(reading_format_test SOURCES reading_format_test.cpp
  LIBS zel_reading_check)
# The two layers on their own: the seven digits and the layout of them.
zel_add_test(reading_digits_test SOURCES unit/reading/reading_digits_test.cpp
  LIBS zel_reading_check)
zel_add_test(reading_layout_test SOURCES unit/reading/reading_layout_test.cpp
  LIBS zel_reading_check)
