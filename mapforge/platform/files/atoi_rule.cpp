/*
 * Gathers the digits in a long long, then clamps to int.
 */
#include "platform/files/atoi_rule.h"

#include <climits>

int AtoiRule(const char *s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        // 2147483648 still passes, since negated it is exactly INT_MIN; stopping beyond it keeps v
        // from overflowing.
        if (v > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}
