# The simulated driver: its scenario reader (both builds), and in the
# target build the DLL itself and the binaries' imports and exports.
zel_add_test(sim_scenario_test SOURCES sim_scenario_test.cpp LIBS zel_sim_scenario)
target_compile_definitions(sim_scenario_test PRIVATE
  ZEL_SIM_SCENARIOS="${PROJECT_SOURCE_DIR}/sim/scenarios")
