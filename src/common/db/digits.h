#pragma once

// Numbers written as fixed-width digits into a character buffer, for the
// date texts values and drivers make by hand.
namespace sirol::db {

// Writes n as at least `width` digits (a longer number keeps every digit)
// and returns the new end.
template <class Char>
Char* putDigits(Char* out, int n, int width)
{
    if (n < 0) {
        *out++ = Char('-');
        n = -n;
    }
    Char buf[12];
    int len = 0;
    do {
        buf[len++] = static_cast<Char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    for (int i = len; i < width; ++i) *out++ = Char('0');
    while (len > 0) *out++ = buf[--len];
    return out;
}

}  // namespace sirol::db
