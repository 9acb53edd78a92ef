# The shell: the argument list and the addr option (both builds).
zel_add_test(command_line_test SOURCES command_line_test.cpp LIBS zel_shell_command_line)

# The program's start-up, window, About box, resources and driver binding,
# under Wine.
if(WIN32)
  set(zel_shell_resources ${CMAKE_SOURCE_DIR}/src/shell/resources/zeltest.rc)

  # The probe: the program's start-up and main window, binding ZELDRVR.DLL
  # as the program does; run by the binding test in fresh folders.
  add_executable(shell_probe shell_probe.cpp dialog_watcher.cpp ${zel_shell_resources})
  target_link_libraries(shell_probe PRIVATE zel_shell_window zel_tool_flags)
  target_include_directories(shell_probe PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

  zel_add_test(driver_binding_test SOURCES driver_binding_test.cpp)
  target_compile_definitions(driver_binding_test PRIVATE
    ZEL_PROBE_PATH="Z:$<TARGET_FILE:shell_probe>"
    ZEL_SIM_DRIVER_PATH="Z:$<TARGET_FILE:zel_sim_driver>"
    ZEL_SIM_NO_ZEL_INIT_PATH="Z:$<TARGET_FILE:zel_sim_driver_no_Zel_Init>"
    ZEL_SIM_NO_ZEL_VALTOBYTE_PATH="Z:$<TARGET_FILE:zel_sim_driver_no_Zel_ValToByte>"
    ZEL_SIM_NO_ZEL_POWEROFF_PATH="Z:$<TARGET_FILE:zel_sim_driver_no_Zel_PowerOff>"
    ZEL_SIM_DECORATED_PATH="Z:$<TARGET_FILE:zel_sim_driver_decorated>"
    ZEL_SIM_WITH_HELPER_PATH="Z:$<TARGET_FILE:zel_sim_driver_with_helper>"
    ZEL_HELPER_PATH="Z:$<TARGET_FILE:zel_test_helper>")
  add_dependencies(driver_binding_test shell_probe zel_sim_driver
    zel_sim_driver_no_Zel_Init zel_sim_driver_no_Zel_ValToByte zel_sim_driver_no_Zel_PowerOff
    zel_sim_driver_decorated zel_sim_driver_with_helper zel_test_helper)

  # The menu and About box read back from the built program file.
  zel_add_test(shell_resources_test SOURCES shell_resources_test.cpp)
  target_compile_definitions(shell_resources_test PRIVATE
    ZELTEST_PATH="Z:$<TARGET_FILE:zeltest>")
  add_dependencies(shell_resources_test zeltest)

  # The main window's procedure and the About box, in this test's own windows.
  zel_add_test(shell_window_test SOURCES shell_window_test.cpp dialog_watcher.cpp
               ${zel_shell_resources} LIBS zel_shell_window)
endif()
