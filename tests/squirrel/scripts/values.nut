// Literals, arithmetic on 32-bit integers and 32-bit floats, conversions, comparisons.
print(1 + 2 * 3 - 4 / 2 + "\n")
print(7 / 2 + " " + -7 / 2 + " " + 7 % 3 + " " + -7 % 3 + " " + 7.5 % 2 + "\n")
print(7.0 / 2 + " " + 1.5 * 2 + " " + 0.1 + " " + 1. + " " + 1.e2 + " " + 2.5e-1 + "\n")
print(2147483647 + 1 + "\n")             // wraps
print(0xFF + " " + 0x7FFFFFFF + " " + 0xFFFFFFFF + " " + 'A' + " " + '\n' + " " + '\x41' + "\n")
print(017 + " " + 00 + " " + 09 + " " + 0 + "\n")  // a 0 before an octal digit makes octal
print((1 << 4) + " " + (256 >> 2) + " " + (-16 >> 2) + " " + (-16 >>> 28) + " " + (1 << 33) + "\n")
print((6 & 3) + " " + (6 | 3) + " " + (6 ^ 3) + " " + ~0 + "\n")
print((1 == 1.0) + " " + (1 != 2) + " " + (0 == false) + " " + (null == false) + "\n")
print((0.0 == -0.0) + " " + (0 == -0.0) + "\n")
print((!null) + " " + (!0) + " " + (!0.0) + " " + (!-0.0) + " " + (!"") + " " + (![]) + "\n")
print((null || "x") + " " + (0 && "y") + " " + (1 && "z") + "\n")
print((10.7).tointeger() + " " + (-10.7).tointeger() + " " + (3).tofloat() + " " + (65).tochar() + " " +
      true.tointeger() + "\n")
print(typeof true + " " + true + " " + false + " " + typeof 1 + " " + typeof 1.0 + "\n")
print(1.0 / 3 + " " + 1000000.0 * 1000000.0 + "\n")
// Order: integers by the sign of their 32-bit difference, null below anything, mixed types fail.
print((2000000000 < -2000000000) + " " + (null < 0) + " " + (null < null) + " " + (1 < 1.5) + "\n")
foreach (pair in [[1, "1"], [[], {}], [true, 1]]) {
  try { pair[0] < pair[1] } catch (e) { print(e + "\n") }
}
