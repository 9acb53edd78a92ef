# End-to-end tests: the real zeltest.exe under Wine, driven from outside
# (tests/e2e/, Python), with small helper programs on the Windows side.
if(WIN32 AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/zelprobe.cpp)
  set(zel_e2e_helpers ${CMAKE_CURRENT_BINARY_DIR}/e2e)

  foreach(helper zellaunch zelprobe)
    add_executable(${helper} e2e/${helper}.cpp)
    target_link_libraries(${helper} PRIVATE zel_tool_flags)
    set_target_properties(${helper} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${zel_e2e_helpers})
  endforeach()

  # Loaded into the program by zelprobe's hook; found beside zelprobe.exe.
  add_library(zelhook SHARED e2e/zelhook.cpp)
  target_link_libraries(zelhook PRIVATE zel_tool_flags user32 gdi32)
  target_link_options(zelhook PRIVATE -Wl,--kill-at)
  set_target_properties(zelhook PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${zel_e2e_helpers})
  add_dependencies(zelprobe zelhook)

  find_program(ZEL_PYTHON3 python3)
  get_property(zel_e2e_variants GLOBAL PROPERTY ZEL_SIM_VARIANTS_DIR)
  if(TARGET zeltest AND TARGET zel_sim_driver AND ZEL_PYTHON3 AND zel_e2e_variants)
    # One CTest test per module, so they run in parallel; each starts its
    # own X display and keeps its windows on a Wine desktop of its own.
    file(GLOB zel_e2e_modules CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/test_*.py)
    foreach(module_file IN LISTS zel_e2e_modules)
      get_filename_component(module ${module_file} NAME_WE)
      add_test(NAME e2e_${module}
               COMMAND ${ZEL_PYTHON3} -m unittest -v ${module}
               WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
      set_tests_properties(e2e_${module} PROPERTIES
        TIMEOUT 300
        ENVIRONMENT "ZEL_E2E_PROGRAM=$<TARGET_FILE:zeltest>;ZEL_E2E_HELPERS=${zel_e2e_helpers};ZEL_E2E_VARIANTS=${zel_e2e_variants};ZEL_E2E_OUTPUT=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1")
    endforeach()
  endif()
endif()
