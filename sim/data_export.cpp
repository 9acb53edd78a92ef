// The data_export variant exports this table under the name Zel_DLLDelay
// (variants/data_export.def, DATA): an entry point that is a variable, in
// a section that holds no code.
extern "C" {
int SimDelayTable[4] = {300, 0, 0, 0};
}
