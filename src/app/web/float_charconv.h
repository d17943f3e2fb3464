// Floating-point std::to_chars and std::from_chars, which the C++ library of the browser build's
// compiler does not have yet (only the integer ones). The web build includes this first in every
// file, so the studio's text forms work unchanged. The browser's C library runs in the "C" locale,
// so printf and strtod use "." as the desktop's charconv does.
#pragma once

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace std {

namespace lumetta_charconv {

template <class T>
inline to_chars_result print(char* first, char* last, const char* format, int precision, T value) {
    char buf[512];
    const int n = std::snprintf(buf, sizeof buf, format, precision, static_cast<double>(value));
    if (n < 0 || n >= static_cast<int>(sizeof buf) || n > last - first) return {last, errc::value_too_large};
    std::memcpy(first, buf, static_cast<size_t>(n));
    return {first + n, errc{}};
}

// The shortest text that reads back as the same value, as std::to_chars promises.
template <class T>
inline to_chars_result shortest(char* first, char* last, T value) {
    const int most = sizeof(T) == sizeof(float) ? 9 : 17;
    char buf[64];
    for (int p = 1; p <= most; ++p) {
        std::snprintf(buf, sizeof buf, "%.*g", p, static_cast<double>(value));
        const T back = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(buf, nullptr))
                                                  : static_cast<T>(std::strtod(buf, nullptr));
        if (back == value || p == most) break;
    }
    const size_t n = std::strlen(buf);
    if (static_cast<ptrdiff_t>(n) > last - first) return {last, errc::value_too_large};
    std::memcpy(first, buf, n);
    return {first + n, errc{}};
}

template <class T>
inline from_chars_result parse(const char* first, const char* last, T& value) {
    // strtod skips spaces and takes a "+": from_chars does neither.
    if (first == last || *first == ' ' || *first == '+' || *first == '\t' || *first == '\n')
        return {first, errc::invalid_argument};
    const std::string copy(first, last);
    char* end = nullptr;
    errno = 0;
    const T v = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(copy.c_str(), &end))
                                           : static_cast<T>(std::strtod(copy.c_str(), &end));
    if (end == copy.c_str()) return {first, errc::invalid_argument};
    const char* stop = first + (end - copy.c_str());
    if (errno == ERANGE) return {stop, errc::result_out_of_range};
    value = v;
    return {stop, errc{}};
}

}  // namespace lumetta_charconv

inline to_chars_result to_chars(char* first, char* last, float value) { return lumetta_charconv::shortest(first, last, value); }
inline to_chars_result to_chars(char* first, char* last, double value) { return lumetta_charconv::shortest(first, last, value); }

template <class T>
inline to_chars_result lumetta_to_chars_format(char* first, char* last, T value, chars_format fmt, int precision) {
    const char* format = fmt == chars_format::fixed ? "%.*f" : fmt == chars_format::scientific ? "%.*e" : "%.*g";
    return lumetta_charconv::print(first, last, format, precision, value);
}
// The shortest text in the given format that reads back as the same value.
template <class T>
inline to_chars_result lumetta_to_chars_shortest_format(char* first, char* last, T value, chars_format fmt) {
    if (fmt == chars_format::general) return lumetta_charconv::shortest(first, last, value);
    const char* format = fmt == chars_format::fixed ? "%.*f" : "%.*e";
    char buf[512];
    for (int p = 0; p <= 60; ++p) {
        std::snprintf(buf, sizeof buf, format, p, static_cast<double>(value));
        const T back = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(buf, nullptr))
                                                  : static_cast<T>(std::strtod(buf, nullptr));
        if (back == value) break;
    }
    const size_t n = std::strlen(buf);
    if (static_cast<ptrdiff_t>(n) > last - first) return {last, errc::value_too_large};
    std::memcpy(first, buf, n);
    return {first + n, errc{}};
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format fmt) {
    return lumetta_to_chars_shortest_format(first, last, value, fmt);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt) {
    return lumetta_to_chars_shortest_format(first, last, value, fmt);
}

inline to_chars_result to_chars(char* first, char* last, float value, chars_format fmt, int precision) {
    return lumetta_to_chars_format(first, last, value, fmt, precision);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt, int precision) {
    return lumetta_to_chars_format(first, last, value, fmt, precision);
}

inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
    return lumetta_charconv::parse(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    return lumetta_charconv::parse(first, last, value);
}

}  // namespace std
