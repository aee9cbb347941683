// Literals, arithmetic on 32-bit integers and 32-bit floats, conversions.
print(1 + 2 * 3 - 4 / 2 + "\n")
print(7 / 2 + " " + -7 / 2 + " " + 7 % 3 + " " + -7 % 3 + "\n")
print(7.0 / 2 + " " + 1.5 * 2 + " " + 0.1 + "\n")
print(2147483647 + 1 + "\n")             // wraps
print(0xFF + " " + 0x7FFFFFFF + " " + 'A' + " " + '\n' + "\n")
print(1e3 + " " + 2.5e-1 + "\n")
print((1 << 4) + " " + (256 >> 2) + " " + (-16 >> 2) + " " + (-16 >>> 28) + "\n")
print((6 & 3) + " " + (6 | 3) + " " + (6 ^ 3) + " " + ~0 + "\n")
print((1 == 1.0) + " " + (1 != 2) + " " + (3 <=> 2) + " " + ("a" <=> "b") + "\n")
print((!null) + " " + (!0) + " " + (!0.0) + " " + (!"") + " " + (![]) + "\n")
print((null || "x") + " " + (0 && "y") + " " + (1 && "z") + "\n")
print(10.7.tointeger() + " " + (-10.7).tointeger() + " " + 3.tofloat() + " " + 65.tochar() + "\n")
print("42".tointeger() + 1 + " " + "2.5".tofloat() * 2 + "\n")
print(typeof true + " " + true + " " + false + "\n")
print(1.0 / 3 + "\n")
local big = 1000000.0 * 1000000.0
print(big + "\n")
print("s" + null + 1 + 2.5 + true + "\n")
