# The reading text: FormatReading against its cases and an exact reference.
add_library(zel_reading_reference STATIC reading_reference.cpp)
target_link_libraries(zel_reading_reference PUBLIC zel_tool_flags)
target_include_directories(zel_reading_reference PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

zel_add_test(reading_format_test SOURCES reading_format_test.cpp
  LIBS zel_reading zel_reading_reference)
