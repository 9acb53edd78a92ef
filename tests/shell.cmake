# The shell: the argument list and the addr option (both builds).
if(TARGET zel_core)
  zel_add_test(command_line_test SOURCES command_line_test.cpp LIBS zel_shell_command_line)
endif()
