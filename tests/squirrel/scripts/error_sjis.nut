// A second byte 0x5C before the closing quote escapes it.
print("ƒ\")
