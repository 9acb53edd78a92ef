// ZELAUX.DLL: the helper library that the helper_beside variant imports.
// It lies beside that variant's ZELDRVR.DLL, so the driver loads only
// where its own folder is searched for its imports.
//
// Built with ZEL_SIM_HELPER_NEEDS_HWIO for the helper_needs_missing variant,
// it imports ZELHWIO.DLL, which exists nowhere: the driver then fails to
// load for the import of its import.
#if defined(ZEL_SIM_HELPER_NEEDS_HWIO)
extern "C" __declspec(dllimport) int ZelHw_Probe(void);
extern "C" __declspec(dllexport) int ZelAux_Answer(void) { return 7 + 0 * ZelHw_Probe(); }
#else
extern "C" __declspec(dllexport) int ZelAux_Answer(void) { return 7; }
#endif
