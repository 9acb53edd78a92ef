# Run-time lookup of the system functions newer than Windows 2000 that the
# toolchain's runtime imports (tools/runtime/late_imports.cpp).
# Linked into the shipped binaries that use the C++ library: zelcheck.exe
# and the simulated ZELDRVR.DLL. An object library, so its objects are
# linked in whole.
if(WIN32)
  add_library(zel_late_imports OBJECT ${CMAKE_CURRENT_LIST_DIR}/runtime/late_imports.cpp)
  target_link_libraries(zel_late_imports PRIVATE zel_tool_flags)
endif()
