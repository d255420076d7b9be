#pragma once
// Tables of the single-byte code pages (upper halves).

extern char16_t const kKXCp1252High[128];
extern char16_t const kKXCp437High[128];
extern char16_t const kKXMacRomanHigh[128];
