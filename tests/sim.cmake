# The simulated driver: its scenario reader (both builds), and in the
# target build the DLL itself and the binaries' imports and exports.
zel_add_test(sim_scenario_test SOURCES sim_scenario_test.cpp LIBS zel_sim_scenario)
target_compile_definitions(sim_scenario_test PRIVATE
  ZEL_SIM_SCENARIOS="${PROJECT_SOURCE_DIR}/sim/scenarios")

if(WIN32)
  # The DLL test runs in a folder of its own with the DLL beside it, so
  # LoadLibraryA("ZELDRVR.DLL") finds this one and no other.
  zel_add_test(sim_dll_test SOURCES sim_dll_test.cpp)
  set(sim_dll_test_dir ${CMAKE_CURRENT_BINARY_DIR}/sim_dll_test)
  set_target_properties(sim_dll_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${sim_dll_test_dir})
  target_compile_definitions(sim_dll_test PRIVATE
    ZEL_SIM_SCENARIOS="${PROJECT_SOURCE_DIR}/sim/scenarios")
  add_custom_command(OUTPUT ${sim_dll_test_dir}/ZELDRVR.DLL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${sim_dll_test_dir}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zel_sim_driver> ${sim_dll_test_dir}/ZELDRVR.DLL
    DEPENDS zel_sim_driver)
  add_custom_target(sim_dll_test_driver DEPENDS ${sim_dll_test_dir}/ZELDRVR.DLL)
  add_dependencies(sim_dll_test sim_dll_test_driver)

  # Imports of every built binary, and the exports of the sim and its variants.
  add_test(NAME sim_check_binaries
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check_binaries ${CMAKE_BINARY_DIR})
endif()

# zelscn check from outside (both builds; the target's under Wine).
add_test(NAME zelscn_test
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/unit/sim/zelscn_test.sh $<TARGET_FILE:zelscn>
                 ${PROJECT_SOURCE_DIR}/sim/scenarios ${CMAKE_CURRENT_BINARY_DIR}/zelscn_test
                 ${CMAKE_CROSSCOMPILING_EMULATOR})
