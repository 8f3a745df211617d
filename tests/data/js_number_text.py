#!/usr/bin/env python3
"""Writes js_number_text.txt: seeded doubles (hex bits) and their script text, built independently of the
engine from the shortest round-trip digits of Python's repr, shaped by the script-number rule."""
import random
import struct
import sys


def shortest_digits(x):
    """Digits d1..dk and n with |x| = 0.d1..dk x 10^n."""
    mantissa, _, exponent = ("%r" % abs(x)).partition("e")
    whole, _, fraction = mantissa.partition(".")
    digits = (whole + fraction).lstrip("0")
    point = len(whole) - (len(whole + fraction) - len((whole + fraction).lstrip("0")))
    n = point + int(exponent or 0)
    digits = digits.rstrip("0") or "0"
    return digits, n


def script_text(x):
    if x == 0:
        return "0"
    digits, n = shortest_digits(x)
    k = len(digits)
    sign = "-" if x < 0 else ""
    if n < -5 or n > k + 20:
        mantissa = digits[0] + ("." + digits[1:] if k > 1 else "")
        return "%s%se%s%d" % (sign, mantissa, "-" if n - 1 < 0 else "+", abs(n - 1))
    if n <= 0:
        return sign + "0." + "0" * -n + digits
    if k > n:
        return sign + digits[:n] + "." + digits[n:]
    return sign + digits + "0" * (n - k)


def seeded_doubles(count):
    rng = random.Random(73)
    values = []
    while len(values) < count:
        choice = rng.randrange(3)
        if choice == 0:  # any finite bit pattern
            x = struct.unpack("<d", struct.pack("<Q", rng.getrandbits(64)))[0]
            if x != x or x in (float("inf"), float("-inf")):
                continue
        elif choice == 1:  # short decimals around the shape boundaries
            x = float("%de%d" % (rng.randrange(1, 10**rng.randrange(1, 8)), rng.randrange(-30, 30)))
        else:  # integers and simple fractions
            x = rng.randrange(-10**9, 10**9) / 10**rng.randrange(0, 10)
        values.append(x)
    return values


def main(path):
    with open(path, "w") as out:
        for x in seeded_doubles(10000):
            out.write("%016x %s\n" % (struct.unpack("<Q", struct.pack("<d", x))[0], script_text(x)))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "js_number_text.txt")
