// Texts made safe for XML 1.0 in UTF-8: the bytes zelcheck reports (driver
// texts, paths) are of the ANSI code page, Windows-1252, as in the JSON.
#ifndef ZELCHECK_XML_TEXT_H
#define ZELCHECK_XML_TEXT_H

#include <string>

// Returns text as the content of an element: each byte as the UTF-8 of
// what it means in Windows-1252, '&', '<' and '>' escaped, a carriage
// return as "&#13;" (a parser would read a bare one as a line feed). A
// control character that XML 1.0 cannot carry at all (0x00-0x08, 0x0B,
// 0x0C, 0x0E-0x1F) is shown as its control picture, U+2400 plus its
// value (0x01 as U+2401), which no Windows-1252 byte means.
std::string XmlText(const std::string &text);

// Returns text for an attribute value between double quotes: as XmlText,
// and '"', tab and line feed escaped too (a parser would read them as
// blanks).
std::string XmlAttribute(const std::string &text);

#endif
