#pragma once
// Reports GCC 12 makes where the code is right, each silenced from a *_BEGIN to the VEL_FALSE_REPORT_END
// after it: one statement or one include, never more. Clang (it builds the fuzz targets) makes none of
// them and does not know all their names: there the marks are nothing.

#if defined(__GNUC__) && !defined(__clang__)
#define VEL_PRAGMA(text) _Pragma(#text)
// One report, by its warning's name in quotes ("-Wmaybe-uninitialized"); the reason goes beside it.
#define VEL_FALSE_REPORT_BEGIN(warning)                                                                      \
    VEL_PRAGMA(GCC diagnostic push) VEL_PRAGMA(GCC diagnostic ignored warning)
// std::string's operator+, inlined, taken for a read or a write past the string (GCC bugs 105329, 105651
// and their kin): bounds and overflow reports of the one statement.
#define VEL_FALSE_STRING_SUM_REPORT_BEGIN                                                                    \
    VEL_PRAGMA(GCC diagnostic push)                                                                          \
    VEL_PRAGMA(GCC diagnostic ignored "-Warray-bounds")                                                      \
    VEL_PRAGMA(GCC diagnostic ignored "-Wstringop-overflow")                                                 \
    VEL_PRAGMA(GCC diagnostic ignored "-Wstringop-overread")
#define VEL_FALSE_REPORT_END VEL_PRAGMA(GCC diagnostic pop)
#else
#define VEL_FALSE_REPORT_BEGIN(warning)
#define VEL_FALSE_STRING_SUM_REPORT_BEGIN
#define VEL_FALSE_REPORT_END
#endif
