// Shift-JIS text is read byte by byte: a second byte 0x5C starts an escape, so a script
// doubles it, and per-byte operations see the second bytes too.
local s = "表\示"
print(s.len() + " " + s + " " + s[1] + "\n")
print("ソ\" + "|\t|\n")
local a = "ア"
print(a[0] + " " + a[1] + " " + a.tolower()[1] + "\n")
print(@"表" + "\n")
