// ZELAUX.DLL: the helper library that the helper_beside variant imports.
// It lies beside that variant's ZELDRVR.DLL, so the driver loads only
// where its own folder is searched for its imports.
extern "C" __declspec(dllexport) int ZelAux_Answer(void) { return 7; }
