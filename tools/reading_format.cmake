# The reading text. verify_readings: FormatReading against the exact
# reference over every bit pattern (or a range), in any FPU rounding mode.
find_package(Threads REQUIRED)
add_executable(verify_readings verify_readings.cpp)
target_link_libraries(verify_readings PRIVATE zel_reading_check
  zel_tool_flags Threads::Threads)

# bench_readings: FormatReading against snprintf and std::to_chars (host
# only; Google Benchmark from Debian's libbenchmark-dev, which
# scripts/bootstrap installs). The program itself is built -O2 in any build
# type; the presets give zel_reading -O2 as well.
if(NOT WIN32)
  find_package(benchmark REQUIRED)
  add_executable(bench_readings bench_readings.cpp)
  target_link_libraries(bench_readings PRIVATE zel_reading
    benchmark::benchmark zel_tool_flags)
  target_compile_options(bench_readings PRIVATE -O2)
endif()
