# Endurance: zelsoak.exe sends Test > Driver to one zeltest.exe many times
# in a row and samples what the process holds; soak.py starts the program
# against the simulated driver and checks the result. Read after the e2e
# environment is defined.
add_executable(zelsoak zelsoak.cpp)
target_link_libraries(zelsoak PRIVATE zel_tool_flags user32 psapi)
add_dependencies(zelsoak zellaunch zelprobe)

# ZEL_SOAK_RUNS: runs in one process; CI uses the default of soak.py.
add_test(NAME e2e_soak COMMAND ${Python3_EXECUTABLE} -m unittest -v soak
         WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
set_tests_properties(e2e_soak PROPERTIES TIMEOUT 600
                     ENVIRONMENT "${zel_e2e_environment};ZEL_E2E_SOAK=$<TARGET_FILE:zelsoak>")
