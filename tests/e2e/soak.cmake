# Endurance: zelsoak.exe (target build) sends Test > Driver to one zeltest.exe
# many times in a row and samples what the process holds; soak.py
# starts the program against the simulated driver and checks the result.
if(WIN32 AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/zelsoak.cpp)
  set(zel_soak_helpers ${CMAKE_CURRENT_BINARY_DIR})
  add_executable(zelsoak zelsoak.cpp)
  target_link_libraries(zelsoak PRIVATE zel_tool_flags user32 psapi)
  set_target_properties(zelsoak PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${zel_soak_helpers})

  find_program(ZEL_PYTHON3 python3)
  get_property(zel_soak_variants GLOBAL PROPERTY ZEL_SIM_VARIANTS_DIR)
  if(TARGET zeltest AND TARGET zel_sim_driver AND TARGET zellaunch AND ZEL_PYTHON3
     AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/soak.py)
    # ZEL_SOAK_RUNS: runs in one process; CI uses the default of soak.py.
    add_test(NAME e2e_soak COMMAND ${ZEL_PYTHON3} -m unittest -v soak
             WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(e2e_soak PROPERTIES
      TIMEOUT 600
      ENVIRONMENT "ZEL_E2E_PROGRAM=$<TARGET_FILE:zeltest>;ZEL_E2E_HELPERS=${zel_soak_helpers};ZEL_E2E_VARIANTS=${zel_soak_variants};ZEL_E2E_OUTPUT=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1")
    add_dependencies(zelsoak zellaunch zelprobe)
  endif()
endif()
