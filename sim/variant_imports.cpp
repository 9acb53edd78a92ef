// The imports of the variants that cannot load for a library they need:
// debug_runtime imports the debug builds of the C runtime, which only a
// machine with the compiler's debugging tools has. Nothing calls these;
// the function keeps the imports in the library (only import libraries of
// the runtimes are made, from variants/*.def).
extern "C" __declspec(dllimport) void __std_type_info_destroy_list(void *);
extern "C" __declspec(dllimport) void *_calloc_dbg(unsigned, unsigned, int, const char *, int);

extern "C" void *SimDebugRuntimeImports(void) {
  __std_type_info_destroy_list(nullptr);
  return _calloc_dbg(1, 1, 1, __FILE__, __LINE__);
}
