// The C library's atoi, as the map file and the dialog's fields read numbers: leading white
// space, an optional sign, the leading digits; the rest is ignored and text without a
// number reads as 0. Values beyond the int range stop at its ends, as the Windows C
// library's atoi does, instead of overflowing.
#pragma once

int AtoiRule(const char *s);
