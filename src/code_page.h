// The system code page's two-byte characters, as the portable text code is
// told of them: the command line's splitter and the library search's folder
// names both take such a character whole.
#ifndef ZEL_CODE_PAGE_H
#define ZEL_CODE_PAGE_H

// Answers nonzero when byte starts a two-byte character of the code page.
typedef int (*LeadByteTest)(unsigned char byte);

#endif
