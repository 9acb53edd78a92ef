# zelcheck: the driver checker beside zeltest.exe (see README, "zelcheck").
# The portable pieces are a library of both builds, tested on the host;
# the console program itself is built for the target.
set(zelcheck_dir ${CMAKE_CURRENT_LIST_DIR}/zelcheck)

add_library(zel_check STATIC
  ${zelcheck_dir}/check_options.cpp
  ${zelcheck_dir}/call_record.cpp
  ${zelcheck_dir}/call_trace.cpp
  ${zelcheck_dir}/load_diagnosis.cpp
  ${zelcheck_dir}/pe_image.cpp
  ${zelcheck_dir}/run_outcome.cpp
  ${zelcheck_dir}/check_report.cpp
  ${zelcheck_dir}/decimal_number.cpp
  ${zelcheck_dir}/duration_histogram.cpp
  ${zelcheck_dir}/contract_checks.cpp
  ${zelcheck_dir}/contract_faults.cpp
  ${zelcheck_dir}/contract_report.cpp
  ${zelcheck_dir}/entry_arguments.cpp
  ${zelcheck_dir}/entry_shapes.cpp
  ${zelcheck_dir}/json_report.cpp
  ${zelcheck_dir}/json_writer.cpp
  ${zelcheck_dir}/near_miss.cpp
  ${zelcheck_dir}/scenario_recorder.cpp
  ${zelcheck_dir}/search_map.cpp
  ${zelcheck_dir}/soak_progress.cpp
  ${zelcheck_dir}/text_report.cpp
  ${zelcheck_dir}/transcript.cpp
  ${zelcheck_dir}/unified_diff.cpp)
target_include_directories(zel_check PUBLIC ${zelcheck_dir})
# zelcheck is text assembly from end to end: optimised for size, without
# C++ exceptions or their unwind tables (it throws and catches none; a
# fault leaves a run by longjmp), and with unused functions dropped at the
# link, it stays a small console program.
set(zelcheck_size_options $<$<CXX_COMPILER_ID:GNU>:-Os -fno-exceptions -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections>)
target_compile_options(zel_check PRIVATE ${zelcheck_size_options})
# The sim's text helpers that zelcheck's recorder shares: size-optimised too.
target_compile_options(zel_sim_text PRIVATE ${zelcheck_size_options})
target_link_libraries(zel_check PUBLIC zel_tool_flags zel_driver_table zel_version zel_sim_text)

if(WIN32)
  add_executable(zelcheck
    ${zelcheck_dir}/zelcheck_main.cpp
    ${zelcheck_dir}/run_checks.cpp
    ${zelcheck_dir}/check_run.cpp
    ${zelcheck_dir}/report_sink.cpp
    ${zelcheck_dir}/driver_loader.cpp
    ${zelcheck_dir}/driver_search_folders.cpp
    ${zelcheck_dir}/live_output.cpp
    ${zelcheck_dir}/watchdog.cpp
    ${zelcheck_dir}/export_names.cpp
    ${zelcheck_dir}/entry_binding.cpp
    ${zelcheck_dir}/call_guard.cpp
    ${zelcheck_dir}/guarded_memory.cpp
    ${zelcheck_dir}/call_guard_x86.cpp
    ${zelcheck_dir}/record_file.cpp
    ${zelcheck_dir}/zelcheck_version.rc)
  target_link_libraries(zelcheck PRIVATE zel_check zel_core zel_reading zel_shell_command_line
                        zel_version zel_library_search zel_late_imports)
  target_compile_options(zelcheck PRIVATE ${zelcheck_size_options})
  target_link_options(zelcheck PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wl,--gc-sections>)

  # The simulated driver beside the program, where the search by name finds
  # it. The program relinks, and so copies it again, whenever the sim changes.
  set_property(TARGET zelcheck APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:zel_sim_driver>)
  add_custom_command(TARGET zelcheck POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            $<TARGET_FILE:zel_sim_driver> $<TARGET_FILE_DIR:zelcheck>)
  add_dependencies(zelcheck zel_sim_driver)
endif()
