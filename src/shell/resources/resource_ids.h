// Ids shared by the resource script and the program's code.
#ifndef ZEL_RESOURCE_IDS_H
#define ZEL_RESOURCE_IDS_H

// Menu commands of "TestDLLMenu".
#define IDM_ABOUT 100   // Help > About Test DLL...
#define IDM_DRIVER 101  // Test > Driver
#define IDM_EXIT 109    // File > Exit

// Controls of "AboutBox" that the code never addresses.
#define IDC_STATIC (-1)

#endif
