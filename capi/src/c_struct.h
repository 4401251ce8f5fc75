// What the C structs a caller fills have in common: a size that tells which fields the caller
// knows, and ints that stand for a choice among named constants.
#ifndef IAASSL_CAPI_C_STRUCT_H
#define IAASSL_CAPI_C_STRUCT_H

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "stream_error.h"

namespace iaassl_capi {

// The fields of `caller` its size covers, the rest from `defaults`. Refused where the size is
// smaller than `first_size`, what the first header held, or larger than this library's struct.
template <typename C>
C known_part(const C &caller, std::size_t first_size, const C &defaults, const char *type, const char *init) {
    if (caller.size < first_size || caller.size > sizeof(C))
        throw ssl_stream::StreamError("size: " + std::to_string(caller.size) + " is no size of " + type +
                                      " this library knows: fill the settings with " + init);
    C known = defaults;
    std::memcpy(&known, &caller, caller.size);
    return known;
}

template <typename CoreEnum> struct Choice {
    int c;
    const char *name;
    CoreEnum core;
};

// "geometry: 7 not in {IAASSL_LINEAR, IAASSL_CIRCULAR}", as the tool's parser words a choice.
template <typename CoreEnum, std::size_t N>
CoreEnum chosen(const char *name, int value, const Choice<CoreEnum> (&choices)[N]) {
    std::string names;
    for (const auto &choice : choices) {
        if (choice.c == value) return choice.core;
        names += (names.empty() ? "" : ", ") + std::string(choice.name);
    }
    throw ssl_stream::StreamError(std::string(name) + ": " + std::to_string(value) + " not in {" + names + "}");
}

// The C constant that stands for the core's `core`.
template <typename CoreEnum, std::size_t N> int c_choice(CoreEnum core, const Choice<CoreEnum> (&choices)[N]) {
    for (const auto &choice : choices)
        if (choice.core == core) return choice.c;
    return choices[0].c;
}

} // namespace iaassl_capi

#endif
