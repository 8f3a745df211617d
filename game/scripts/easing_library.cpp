// The easing library: curves from a start value b by a change c over a duration d, at time t. None clamps
// its time: a negative time mirrors the sine curve, which the bobbing pages rely on.
#include "Function/Function_Math.h"
#include "game_code.h"

// Most curves here divide t by d to get a progress from 0 to 1, shape it with a power, sine, root
// or parabola, then scale by c and add b. The in-out curves instead divide by half of d, or double
// the time, and switch formula at the midpoint, where both halves meet at b + c / 2. The bounce
// curves are built on one another: EaseInOutBounce runs the in and out versions, and EaseInBounce
// runs EaseOutBounce backwards. Nothing is kept between calls, so the caller advances t itself,
// and d must not be zero because each curve divides by it.
VEL_SCRIPT(easing_library) {
    vel::Frame f(__func__, self, other, result);
}

VEL_SCRIPT(EaseLinear) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    // Time past d keeps going along the line: t = 15, b = 0, c = 100, d = 10 gives 150, so a
    // caller that wants to stop at b + c has to stop t.
    return f.ret(((c * t) / d) + b);
}

VEL_SCRIPT(EaseInQuad) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    t /= d;
    // Halfway (t = 5 of d = 10, c = 100, b = 0) this gives 25, a quarter of the change.
    return f.at(3), f.ret(((c * t) * t) + b);
}

VEL_SCRIPT(EaseOutQuad) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    t /= d;
    // The parabola is zero at progress 0 and 2 and peaks at 1, so halfway gives 75 of 100, and
    // time running past d brings the value back down to b at 2d.
    return f.at(3), f.ret(((vel::Value(-c.Real()) * t) * (t - 2)) + b);
}

VEL_SCRIPT(EaseInOutQuad) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    // Dividing by half the duration makes t run from 0 to 2, so 1 is the midpoint and each half
    // has a unit of its own.
    t /= d * 0.5;
    if (f.at(4), t < 1) return f.at(6), f.ret((((c * 0.5) * t) * t) + b);
    // Shifts the second half back to 0..1. The bracket below then runs from -1 to -2, and times -c
    // / 2 that is c / 2 up to c, so the halves join.
    f.at(9), t--;
    return f.ret(((c * -0.5) * ((t * (t - 2)) - 1)) + b);
}

VEL_SCRIPT(EaseInCubic) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    // An odd power keeps the sign, so a negative time goes to the other side of b; the even powers
    // of EaseInQuad and EaseInQuart give the same value for t and -t.
    return f.ret((c * f.call(fn::power, t / d, 3)) + b);
}

VEL_SCRIPT(EaseOutCubic) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    // Progress minus 1 runs from -1 to 0, so its cube plus 1 runs from 0 to 1. Halfway: -0.125 + 1
    // = 0.875 of c.
    return f.ret((c * (f.call(fn::power, (t / d) - 1, 3) + 1)) + b);
}

VEL_SCRIPT(EaseInOutCubic) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    t /= d * 0.5;
    if (f.at(4), t < 1) return f.at(6), f.ret(((c * 0.5) * f.call(fn::power, t, 3)) + b);
    // Here t - 2 runs from -1 to 0, so the cube plus 2 goes from 1 to 2 and half of c times that
    // goes from c / 2 to c.
    return f.at(9), f.ret(((c * 0.5) * (f.call(fn::power, t - 2, 3) + 2)) + b);
}

VEL_SCRIPT(EaseInQuart) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    return f.ret((c * f.call(fn::power, t / d, 4)) + b);
}

VEL_SCRIPT(EaseOutQuart) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    // A fourth power loses the sign of progress minus 1, so the bracket runs from -1 to 0 and c
    // has to be negated, unlike in the cubic and quintic versions. Halfway: -(0.0625 - 1) = 0.9375
    // of c.
    return f.ret((vel::Value(-c.Real()) * (f.call(fn::power, (t / d) - 1, 4) - 1)) + b);
}

VEL_SCRIPT(EaseInOutQuart) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    t /= d * 0.5;
    if (f.at(4), t < 1) return f.at(6), f.ret(((c * 0.5) * f.call(fn::power, t, 4)) + b);
    // The even power again needs the negative factor: the bracket goes from -1 to -2, which times
    // -c / 2 gives c / 2 to c.
    return f.at(9), f.ret(((c * -0.5) * (f.call(fn::power, t - 2, 4) - 2)) + b);
}

VEL_SCRIPT(EaseInQuint) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    return f.ret((c * f.call(fn::power, t / d, 5)) + b);
}

VEL_SCRIPT(EaseOutQuint) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    return f.ret((c * (f.call(fn::power, (t / d) - 1, 5) + 1)) + b);
}

VEL_SCRIPT(EaseInOutQuint) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    t /= d * 0.5;
    if (f.at(4), t < 1) return f.at(6), f.ret(((c * 0.5) * f.call(fn::power, t, 5)) + b);
    return f.at(9), f.ret(((c * 0.5) * (f.call(fn::power, t - 2, 5) + 2)) + b);
}

VEL_SCRIPT(EaseInSine) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    // The factor is half of pi, so the angle covers a quarter turn over d and the cosine falls
    // from 1 to 0.
    return f.ret((c * vel::Value(1.0 - CosSnap(((t / d) * 1.5707963267949).Real()))) + b);
}

VEL_SCRIPT(EaseOutSine) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    // Past d the sine turns back, reaching b again at 2d and going to the other side of b after
    // that.
    return f.ret((c * f.call(fn::sin, (t / d) * 1.5707963267949)) + b);
}

VEL_SCRIPT(EaseInOutSine) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    // The angle covers half a turn over d, so 1 minus the cosine runs from 0 to 2, which is why c
    // is halved. Unclamped time swings between b and b + c with a period of 2d.
    return f.ret(((c * 0.5) * vel::Value(1.0 - CosSnap(((3.14159265358979 * t) / d).Real()))) + b);
}

VEL_SCRIPT(EaseInCirc) {
    vel::Frame f(__func__, self, other, result, 3);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    t /= d;
    // The root needs t within -d..d, or its argument goes negative. Progress 0.6 gives 1 -
    // sqrt(0.64) = 0.2 of c.
    return f.at(4), f.ret((c * (1 - f.call(fn::sqrt, 1 - (t * t)))) + b);
}

VEL_SCRIPT(EaseOutCirc) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    // Measures from the end, so the root's argument stays non-negative for times from 0 to 2d.
    t = (t / d) - 1;
    return f.at(3), f.ret((c * f.call(fn::sqrt, 1 - (t * t))) + b);
}

VEL_SCRIPT(EaseInOutCirc) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    t /= d * 0.5;
    if (f.at(4), t < 1) return f.at(6), f.ret(((c * 0.5) * (1 - f.call(fn::sqrt, 1 - (t * t)))) + b);
    // The second half becomes -1..0; at the midpoint the root is 0 and the result is c / 2,
    // matching the first half.
    f.at(9), t -= 2;
    return f.at(10), f.ret(((c * 0.5) * (f.call(fn::sqrt, 1 - (t * t)) + 1)) + b);
}

VEL_SCRIPT(EaseInExpo) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    // At t = 0 the power is 2^-10, so the curve starts at b + c / 1024, not exactly at b; at t = d
    // it reaches b + c exactly.
    return f.ret((c * f.call(fn::power, 2, 10 * ((t / d) - 1))) + b);
}

VEL_SCRIPT(EaseOutExpo) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    // The reverse of EaseInExpo: exact at t = 0, but at t = d it is still c / 1024 short of b + c.
    return f.ret((c * vel::Value(1.0 - f.call(fn::power, 2, (-10 * t) / d).Real())) + b);
}

VEL_SCRIPT(EaseInOutExpo) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    t /= d * 0.5;
    if (f.at(4), t < 1) {
        // The exponent now runs from -10 to 0, so this half starts c / 2048 away from b and
        // reaches c / 2 at the midpoint.
        f.at(6), t--;
        return f.ret(((c * 0.5) * f.call(fn::power, 2, 10 * t)) + b);
    }
    f.at(9), t--;
    return f.ret(((c * 0.5) * vel::Value(2.0 - f.call(fn::power, 2, -10 * t).Real())) + b);
}

VEL_SCRIPT(EaseInElastic) {
    vel::Frame f(__func__, self, other, result, 4);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    vel::Value a = c;
    // A zero change must leave here, since the phase below divides c by a, which is c. The start
    // returns b exactly, which the decaying sine would not.
    if (f.at(6), t == 0 || a == 0) return f.at(8), f.ret(b);
    f.at(11), t /= d;
    if (f.at(13), t == 1) return f.at(15), f.ret(b + c);
    f.at(20);
    vel::Value p = d * 0.3;
    vel::Value s;
    // Both branches come to a quarter of the period. A negative c takes the first; a positive c
    // takes the second, where arcsin(1) is a quarter turn. With d = 10, p is 3 and s is 0.75.
    if (f.at(23), a < Abs(c.Real())) {
        f.at(25), a = c;
        f.at(26), s = p * 0.25;
    } else {
        f.at(30), s = (p / 6.28318530717959) * f.call(fn::arcsin, c / a);
    }
    f.at(33), t--;
    // The swing grows as 2^(10t) while t climbs from -1 to 0. With b = 0, c = 100, d = 10, time
    // 8.5 gives t = -0.15, a sine of 1 and about -35.4, so the value passes below b before it
    // lands.
    return f.ret(vel::Value(-((a * f.call(fn::power, 2, 10 * t)) *
                              f.call(fn::sin, (((t * d) - s) * 6.28318530717959) / p))
                                 .Real()) +
                 b);
}

VEL_SCRIPT(EaseOutElastic) {
    vel::Frame f(__func__, self, other, result, 4);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    vel::Value a = c;
    if (f.at(6), t == 0 || a == 0) return f.at(8), f.ret(b);
    f.at(11), t /= d;
    if (f.at(13), t == 1) return f.at(15), f.ret(b + c);
    f.at(20);
    vel::Value p = d * 0.3;
    vel::Value s;
    if (f.at(23), a < Abs(c.Real())) {
        f.at(25), a = c;
        f.at(26), s = p * 0.25;
    } else {
        f.at(30), s = (p / 6.28318530717959) * f.call(fn::arcsin, c / a);
    }
    // The swing dies away around b + c: with b = 0, c = 100, d = 10, time 1.5 gives a sine of 1
    // and about 135.4. Callers must allow for values beyond the target.
    return f.at(33), f.ret((((a * f.call(fn::power, 2, -10 * t)) *
                             f.call(fn::sin, (((t * d) - s) * 6.28318530717959) / p)) +
                            c) +
                           b);
}

VEL_SCRIPT(EaseInOutElastic) {
    vel::Frame f(__func__, self, other, result, 4);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    vel::Value a = c;
    if (f.at(6), t == 0 || a == 0) return f.at(8), f.ret(b);
    f.at(11), t /= d * 0.5;
    // Progress runs from 0 to 2 here, so the end is 2, not 1 as in the other two elastic curves.
    if (f.at(13), t == 2) return f.at(15), f.ret(b + c);
    f.at(20);
    // This period applies to doubled time: for d = 10, p is 4.5, which passes in 2.25 units of t.
    vel::Value p = d * 0.45;
    vel::Value s;
    if (f.at(23), a < Abs(c.Real())) {
        f.at(25), a = c;
        f.at(26), s = p * 0.25;
    } else {
        f.at(30), s = (p / 6.28318530717959) * f.call(fn::arcsin, c / a);
    }
    if (f.at(33), t < 1) {
        f.at(35), t--;
        return f.ret((-0.5 * ((a * f.call(fn::power, 2, 10 * t)) *
                              f.call(fn::sin, (((t * d) - s) * 6.28318530717959) / p))) +
                     b);
    }
    // In this half the exponent is negated so the swing shrinks. At the midpoint the sine is -1,
    // giving -c / 2 + c, the same c / 2 the growing half ends on.
    f.at(38), t--;
    return f.ret(
        ((((a * f.call(fn::power, 2, -10 * t)) * f.call(fn::sin, (((t * d) - s) * 6.28318530717959) / p)) *
          0.5) +
         c) +
        b);
}

VEL_SCRIPT(EaseInBack) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    vel::Value s = 1.70158;
    f.at(4), t /= d;
    // The last factor is negative until progress s / (s + 1), about 0.63, so the value first backs
    // away from b, by about a tenth of c at the deepest. Halfway with c = 100 it is about -8.8.
    return f.at(5), f.ret((((c * t) * t) * (((s + 1) * t) - s)) + b);
}

VEL_SCRIPT(EaseOutBack) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    vel::Value s = 1.70158;
    f.at(4), t = (t / d) - 1;
    // The same shape measured from the end: it passes b + c and settles back, with about 108.8
    // halfway for b = 0 and c = 100.
    return f.at(5), f.ret((c * (((t * t) * (((s + 1) * t) + s)) + 1)) + b);
}

VEL_SCRIPT(EaseInOutBack) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    vel::Value s = 1.70158;
    f.at(4), t = (t / d) * 2;
    if (f.at(6), t < 1) {
        // Each half covers only c / 2, so s is enlarged to keep the overshoot near a tenth of the
        // whole c. The second half must use the same factor to stay symmetric.
        f.at(8), s *= 1.525;
        return f.at(9), f.ret(((c * 0.5) * ((t * t) * (((s + 1) * t) - s))) + b);
    }
    f.at(12), t -= 2;
    f.at(13), s *= 1.525;
    return f.at(15), f.ret(((c * 0.5) * (((t * t) * (((s + 1) * t) + s)) + 2)) + b);
}

VEL_SCRIPT(EaseInBounce) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    // Plays the out bounce from its end. The inner call gets 0 as its start because its result is
    // subtracted from c; b is added once, outside.
    return f.ret((c - f.run(vel_Script_EaseOutBounce, d - t, 0, c, d)) + b);
}

VEL_SCRIPT(EaseOutBounce) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    t /= d;
    // Four parabolas of equal steepness, each touching b + c where it meets the next: 7.5625 *
    // 0.3636^2 is 1. The limits, offsets and added heights depend on one another, so changing one
    // alone makes the curve jump.
    if (f.at(4), t < 0.363636363636364) return f.at(6), f.ret((((c * 7.5625) * t) * t) + b);
    if (f.at(9), t < 0.727272727272727) {
        // Centres the second arc on its lowest point, 0.75 of c; at its edges, 0.1818 away, the
        // square adds the missing 0.25.
        f.at(11), t -= 0.545454545454545;
        return f.at(12), f.ret((c * (((7.5625 * t) * t) + 0.75)) + b);
    }
    if (f.at(15), t < 0.909090909090909) {
        f.at(17), t -= 0.818181818181818;
        return f.at(18), f.ret((c * (((7.5625 * t) * t) + 0.9375)) + b);
    }
    // The last arc dips only to 0.984375 of c and is back at the full c when progress is 1.
    f.at(22), t -= 0.954545454545455;
    return f.at(23), f.ret((c * (((7.5625 * t) * t) + 0.984375)) + b);
}

VEL_SCRIPT(EaseInOutBounce) {
    vel::Frame f(__func__, self, other, result, 2);
    vel::Value t = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value c = vel::Arg(argc, args, 2);
    vel::Value d = vel::Arg(argc, args, 3);
    // Each half runs a whole bounce at double speed and half height. Both pass 0 as the start so
    // that b is not halved with the result.
    if (t < d * 0.5) return f.at(4), f.ret((f.run(vel_Script_EaseInBounce, t * 2, 0, c, d) * 0.5) + b);
    // At exactly d / 2 the inner time is 0, so the bounce gives 0 and the added c / 2 carries on
    // from the first half.
    return f.at(7), f.ret(((f.run(vel_Script_EaseOutBounce, (t * 2) - d, 0, c, d) * 0.5) + (c * 0.5)) + b);
}
