// The loaded module's own headers, read within the image's bounds: its
// sections and its export directory (loaded_image.h).
#ifndef ZELCHECK_EXPORT_NAMES_H
#define ZELCHECK_EXPORT_NAMES_H

#include <windows.h>

#include "loaded_image.h"

// Returns what the image of module says of its sections and exports. The
// image's size is read from the headers' first page, which the loader
// always maps; everything else is checked against that size.
LoadedImage ReadModuleImage(HMODULE module);

#endif
